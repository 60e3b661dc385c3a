#pragma once
// The bridge to native plugins: a static method of a named plugin class called with text
// arguments; the plugin reports back by named messages to a scene object.
#include <functional>
#include <string>
#include <vector>

namespace kest::platform {

class NativeBridge {
public:
    virtual ~NativeBridge() = default;
    using Report = std::function<void(const std::string& objectName, const std::string& message,
                                      const std::string& argument)>;
    virtual void setReportHandler(Report report) = 0;
    // Whether a plugin class of that name is there to be called.
    virtual bool hasClass(const std::string& className) const = 0;
    virtual void callStatic(const std::string& className, const std::string& method,
                            const std::vector<std::string>& args) = 0;
};

}  // namespace kest::platform
