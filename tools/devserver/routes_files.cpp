// Pictures, pages and clips of the demo folder, for act_image, msn_image, profile
// pictures, "post" missions and the AR triggers' targets and clips.
#include "context.hpp"
#include "replies.hpp"
#include "routes.hpp"

#include <fstream>
#include <sstream>

namespace kest::devserver {
namespace {

// Plain names only, so nothing outside the demo folder can be asked for.
constexpr const char* fileName = R"(([A-Za-z0-9_-]+)\.(png|jpg|html|webm))";

std::string contentTypeFor(const std::string& extension) {
    if (extension == "png") return "image/png";
    if (extension == "jpg") return "image/jpeg";
    if (extension == "webm") return "video/webm";
    return "text/html; charset=utf-8";
}

void serveFrom(const std::filesystem::path& folder, const httplib::Request& req, httplib::Response& res) {
    std::string extension = req.matches[2];
    std::ifstream in(folder / (std::string(req.matches[1]) + "." + extension), std::ios::binary);
    if (!in) throw HttpError(404, "找不到檔案");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    res.set_content(bytes.str(), contentTypeFor(extension));
}

}  // namespace

void addFileRoutes(httplib::Server& server, ServerContext& context) {
    for (const char* folder : {"pictures", "pages", "clips"}) {
        server.Get(std::string("/") + folder + "/" + fileName,
                   [&context, folder](const httplib::Request& req, httplib::Response& res) {
                       serveFrom(context.demo.dir() / folder, req, res);
                   });
    }
}

}  // namespace kest::devserver
