#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class RegistryData;

// The suffixes a program answers for (--suffixes): every one it knows a registry for,
// or those named. A name under any other is an "unsupported suffix".
class SuffixChoice
{
public:
    // The window's ten (contract/Suffixes.h), which its message names.
    static const SuffixChoice& usual();
    // Every public suffix under a TLD that data knows and that takes names.
    static SuffixChoice all(std::shared_ptr<const RegistryData> data);
    // "all", or suffixes separated by commas ("de,eu,co.uk"), each a public suffix
    // under a TLD that data knows; fails, in German, for anything else.
    static Result<SuffixChoice> parse(const QString& text, std::shared_ptr<const RegistryData> data);
    // The same of suffixes named one by one, as --probe takes them: its message names
    // the option.
    static Result<SuffixChoice> named(const QStringList& suffixes, QStringView option,
                                      std::shared_ptr<const RegistryData> data);

    // suffix is the name's public suffix, tld its last label, both in A-labels.
    bool offers(const QString& suffix, const QString& tld) const;
    bool isAll() const { return m_data != nullptr; }
    // Those named, in their order; the window's ten for all: what name.* stands for.
    const QStringList& listed() const { return m_listed; }
    // What a name under suffix (not on offer) is told, and typ.htm (SuffixRefusal).
    QString refusal(const QString& suffix) const;
    QByteArray refusalPage() const;

private:
    // expected: what the option expects, for a message about an item that is none.
    static Result<SuffixChoice> ofItems(const QStringList& items, const QString& expected,
                                        std::shared_ptr<const RegistryData> data);

    std::shared_ptr<const RegistryData> m_data;
    QStringList m_listed;
    QSet<QString> m_offered;
};
