#pragma once

#include "contract/Answer.h"

#include <QString>

#include <optional>

// An entry read as a name the registries can be asked about: one label, a dot
// and a supported suffix, in ACE form.
class DomainName
{
public:
    // The entry as the user typed it, percent-decoding already undone.
    explicit DomainName(QStringView entry);

    // Syntax or UnsupportedSuffix when the entry is nothing to ask a registry.
    std::optional<Answer> rejection() const { return m_rejection; }
    QString ace() const { return m_ace; }       // "xn--mller-kva.de"
    QString suffix() const { return m_suffix; } // "de"

    static constexpr int longestLabel = 63;

private:
    std::optional<Answer> m_rejection;
    QString m_ace;
    QString m_suffix;
};
