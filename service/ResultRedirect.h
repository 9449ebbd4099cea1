#pragma once

#include "contract/Answer.h"
#include "contract/AnswerSource.h"
#include "service/http/HttpResponse.h"

#include <QString>

// The check address's answer: a redirect to the result page of the answer, which is
// all the window reads, with the source and any reason in headers for avelin-check.
// Made in one place, so that a check answered at once and one that waited for its
// registry are answered alike.
namespace ResultRedirect {

// Without a reason, a copy of one made once for each answer and source.
HttpResponse to(Answer answer, AnswerSource source, const QString& reason = QString());

} // namespace ResultRedirect
