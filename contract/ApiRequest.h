#pragma once

#include <QLatin1StringView>

// The JSON API beside the check address: a GET of domainsPath followed by the name,
// percent-encoded as one path segment, answers with the name's answer object
// (AnswerJson); a POST of a list's text to batchPath with the objects of all its
// names, and to listsPath with the names it stands for.
namespace ApiRequest {

inline constexpr QLatin1StringView domainsPath{"/api/v1/domains/"};
inline constexpr QLatin1StringView batchPath{"/api/v1/domains"};
inline constexpr QLatin1StringView listsPath{"/api/v1/lists"};

} // namespace ApiRequest
