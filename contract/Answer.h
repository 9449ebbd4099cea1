#pragma once

// What the service tells the window about one entry.
enum class Answer {
    Syntax,            // not a domain name
    UnsupportedSuffix, // a name, but under a suffix the service does not check
    Free,
    Registered,
    Unknown,           // the registries could not be asked or gave no clear reply
};
