#pragma once

#include "contract/Answer.h"

#include <QString>

#include <optional>

class SuffixChoice;

// An entry read as a name the registries can be asked about: one label, a dot
// and a public suffix on offer, in ACE form.
class DomainName
{
public:
    // The entry as the user typed it, percent-decoding already undone; on offer are
    // the window's ten suffixes unless told otherwise.
    explicit DomainName(QStringView entry);
    DomainName(QStringView entry, const SuffixChoice& offered);

    // Syntax or UnsupportedSuffix when the entry is nothing to ask a registry.
    std::optional<Answer> rejection() const { return m_rejection; }
    // What the rejection says beyond the window's words: for an unsupported suffix,
    // which are on offer; empty otherwise.
    QString reason() const { return m_reason; }
    QString ace() const { return m_ace; }       // "xn--mller-kva.de"
    QString suffix() const { return m_suffix; } // "de", "co.uk"
    // The TLD whose registry holds the name: "de", "uk".
    QString tld() const { return m_tld; }

    static constexpr int longestLabel = 63;
    static constexpr int longestName = 253;

private:
    std::optional<Answer> m_rejection;
    QString m_reason;
    QString m_ace;
    QString m_suffix;
    QString m_tld;
};
