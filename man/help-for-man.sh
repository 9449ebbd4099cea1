#!/usr/bin/env bash
# What help2man reads as a program's --help and --version: the program named AVELIN_PROGRAM,
# headless, called by its bare name (not its build folder), with Qt's German headings
# "Aufruf:" and "Optionen:" turned into the ones help2man finds the synopsis and options by.
set -euo pipefail
program=${AVELIN_PROGRAM:?}
export QT_QPA_PLATFORM=offscreen
(exec -a "$(basename "$program")" "$program" "$@") | sed -e 's/^Aufruf:/Usage:/' -e 's/^Optionen:/Options:/'
