#pragma once
// GTK's native file chooser for a photo, shown without blocking; its answer comes from GTK's
// main loop. GTK's thread only.
#include <functional>
#include <memory>
#include <string>

namespace kest::backends::gtk {

class PhotoChooser {
public:
    using Answer = std::function<void(const std::string& path)>;  // empty: none chosen

    PhotoChooser();
    ~PhotoChooser();
    PhotoChooser(const PhotoChooser&) = delete;
    PhotoChooser& operator=(const PhotoChooser&) = delete;

    // Opens a chooser; while one is open and unanswered the request is dropped (it answers).
    // An answered chooser stays until the next ask() or close(), never inside its own answer.
    void ask(Answer answer);
    void close();

private:
    struct Dialog;
    std::unique_ptr<Dialog> dialog_;
};

}  // namespace kest::backends::gtk
