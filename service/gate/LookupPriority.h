#pragma once

// Who a lookup is for, and so when it takes its turn at the registry host: a check
// someone is waiting for, or the window's look-ahead, which asks about names before
// the run checks them and waits behind every check.
enum class LookupPriority { Check, LookAhead };
