#include "service/registry/PublicSuffixList.h"

#include <libpsl.h>

const PublicSuffixList& PublicSuffixList::system()
{
    static const PublicSuffixList list;
    return list;
}

PublicSuffixList::PublicSuffixList() : m_list(psl_latest(nullptr)) {}

PublicSuffixList::~PublicSuffixList()
{
    psl_free(m_list);
}

bool PublicSuffixList::isPublicSuffix(const QString& name) const
{
    // Without any list (none installed, none built in) only the implicit rule is left:
    // every TLD a suffix, nothing below one.
    if (!m_list)
        return !name.contains(u'.');
    return psl_is_public_suffix2(m_list, name.toLatin1().constData(), PSL_TYPE_ICANN) != 0;
}
