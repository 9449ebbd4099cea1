#include "cli/NameInput.h"

#include "contract/Wildcard.h"
#include "files/DomainListFile.h"

#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace {

// Enough for thousands of names, little enough to keep the window's memory flat.
constexpr qsizetype pieceSize = 64 * 1024;

// As names are pasted: from a line of text, a spreadsheet's CSV (semicolons) or a list
// in a message.
constexpr FieldReader::Separators separators = FieldReader::Separators::CommasSemicolonsBlanks;

} // namespace

Result<std::unique_ptr<NameInput>> NameInput::open(const QStringList& arguments, int standardInput)
{
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<NameInput> input(new NameInput);
    for (const QString& argument : arguments) {
        Source source;
        if (argument == u"-" || argument == u"@-") {
            source.descriptor = standardInput;
            input->m_readsStandardInput = true;
            input->m_sources.push_back(std::move(source));
            continue;
        }
        if (!argument.startsWith(u'@')) {
            // The descriptor stays -1, which is how startNextSource() tells text from something to
            // read.
            source.text = argument;
            input->m_sources.push_back(std::move(source));
            continue;
        }
        const QString path = argument.sliced(1);
        if (path.isEmpty())
            return Failure{QStringLiteral("Nach „@“ fehlt der Name der Datei.")};
        const QFileInfo info(path);
        if (!info.exists())
            return DomainListFile::unreadable(path, FileFault::Missing, false);
        // A folder opens here, and reading it would fail only later.
        if (info.isDir())
            return DomainListFile::unreadable(path, FileFault::Folder, false);
        // Pipes are welcome ("@<(command)"): the list is read a piece at a time.
        source.file = std::make_unique<QFile>(path);
        // Unbuffered, because readPiece() reads the descriptor directly and QFile must not hold
        // bytes of its own.
        if (!source.file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return DomainListFile::unreadable(path, lastFileFault(), false);
        source.descriptor = source.file->handle();
        input->m_sources.push_back(std::move(source));
    }
    if (arguments.isEmpty()) {
        Source source;
        source.descriptor = standardInput;
        input->m_readsStandardInput = true;
        input->m_sources.push_back(std::move(source));
    }
    return input;
}

NameInput::~NameInput() = default;

std::optional<QString> NameInput::next()
{
    while (m_ready.empty()) {
        // A source is still open, so its next piece is asked for. Without one the loop goes on,
        // past sources that gave no names, until a name turns up or no source is left.
        if (m_notifier) {
            m_notifier->setEnabled(true);
            return std::nullopt;
        }
        if (!startNextSource())
            return std::nullopt;
    }
    QString entry = std::move(m_ready.front());
    m_ready.pop_front();
    return entry;
}

bool NameInput::atEnd() const
{
    return m_ready.empty() && !m_notifier && m_sources.empty();
}

void NameInput::take(const QStringList& entries)
{
    for (const QString& entry : entries) {
        if (entry.isEmpty())
            continue;
        if (Wildcard::isExpandable(entry)) {
            for (QString& name : Wildcard::expanded(entry, m_wildcardSuffixes))
                m_ready.push_back(std::move(name));
        } else {
            m_ready.push_back(entry);
        }
    }
}

bool NameInput::startNextSource()
{
    if (m_sources.empty())
        return false;
    m_current = std::move(m_sources.front());
    m_sources.pop_front();
    m_stream = EntryStream(separators);
    if (m_current.descriptor < 0) {
        take(EntryStream::fields(m_current.text, separators));
        return true;
    }
    // A pipe or a terminal may have nothing yet; reading waits for the notifier.
    m_notifier = std::make_unique<QSocketNotifier>(m_current.descriptor, QSocketNotifier::Read);
    m_notifier->setEnabled(false);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &NameInput::readPiece);
    return true;
}

void NameInput::readPiece()
{
    // Off until next() finds m_ready empty again; otherwise unread input would fire it over and
    // over and names would pile up.
    m_notifier->setEnabled(false);
    QByteArray piece(pieceSize, Qt::Uninitialized);
    // One read: the notifier said there is something, so it does not block.
    const ssize_t got = ::read(m_current.descriptor, piece.data(), size_t(piece.size()));
    if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) {
            m_notifier->setEnabled(true);
            return;
        }
        // Taken first, before another call can change errno.
        const FileFault fault = lastFileFault();
        m_failure = m_current.file ? DomainListFile::unreadable(m_current.file->fileName(), fault, true).reason
                                   : QStringLiteral("Die Standardeingabe lässt sich nicht lesen.");
        // The remaining sources are dropped as well, so that atEnd() becomes true and failure()
        // tells why.
        m_sources.clear();
        endSource();
    } else if (got == 0) {
        take(m_stream.finish());
        endSource();
    } else {
        piece.truncate(got);
        take(m_stream.feed(piece));
    }
    emit readable();
}

void NameInput::endSource()
{
    // Called from the notifier's own signal.
    m_notifier.release()->deleteLater();
    // Destroying the old source closes its file; standard input has no QFile here and stays open.
    m_current = Source();
}
