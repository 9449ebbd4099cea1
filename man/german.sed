# help2man's headings, and its footer's month and manual, in German, as help2man itself
# writes them under a German locale (which a build machine need not have); no hyphenation.
s/^\.SH NAME$/.SH BEZEICHNUNG/
s/^\.SH SYNOPSIS$/.SH ÜBERSICHT/
s/^\.SH DESCRIPTION$/.SH BESCHREIBUNG/
s/^\.SH OPTIONS$/.SH OPTIONEN/
s/^\.SH ENVIRONMENT$/.SH UMGEBUNG/
s/^\.SH FILES$/.SH DATEIEN/
s/^\.SH EXAMPLES$/.SH BEISPIELE/
s/^\.SH "EXIT STATUS"$/.SH EXIT\\-STATUS/
s/^\.SH "SEE ALSO"$/.SH "SIEHE AUCH"/
# English hyphenation breaks German words in the wrong places ("Reg-istrierungsstellen").
/^\.TH /a .nh
/^\.TH /{
s/"User Commands"$/"Benutzerbefehle"/
s/"January /"Januar /
s/"February /"Februar /
s/"March /"März /
s/"May /"Mai /
s/"June /"Juni /
s/"July /"Juli /
s/"October /"Oktober /
s/"December /"Dezember /
}
