#pragma once

#include "contract/AnswerRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The pages the check page's form leads to without its script: every answer of a list,
// or why the list was not checked. Everything that came from the user or a registry is
// escaped; the page takes the service's own style sheet and runs no script.
namespace FormPage {

// answers in the list's order; unanswered are the names the page's time ran out for.
QByteArray results(const QList<AnswerRecord>& answers, qsizetype unanswered);
QByteArray refusal(const QString& message);
// The words shown for an answer: the window's, and for "cannot tell" its reason too.
QString answerText(const AnswerRecord& record);

} // namespace FormPage
