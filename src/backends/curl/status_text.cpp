/*
 * Turns an HTTP status into a short error text by joining its number to a phrase from a fixed
 * table. The table is private to this file and is consulted only once the status is known to be
 * 400 or more.
 */
#include "backends/curl/status_text.hpp"

#include <string_view>

namespace kest::backends {
namespace {

// The registered reason phrases of the error range (RFC 9110 and its companions).
std::string_view reasonPhrase(int status) {
    // The views point at string literals, which last as long as the program, so a returned phrase
    // never dangles.
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    // Takes the gaps in the table and everything from 512 up: 418 becomes "418 Unknown", so the
    // number still reaches the reader.
    default: return "Unknown";
    }
}

}  // namespace

std::string errorTextForStatus(int status) {
    // Empty means only "below 400": 0, a negative number and 302 give it just as 200 does.
    if (status < 400) return {};
    // The phrase is copied into a std::string because, before C++26, + does not join a string and
    // a string_view.
    return std::to_string(status) + " " + std::string(reasonPhrase(status));
}

}  // namespace kest::backends
