#include "backends/sqlite/secret_box.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kest::backends {
namespace {

static_assert(crypto_secretbox_KEYBYTES == 32);

// Leads every sealed value, so that a later format can be told apart.
constexpr unsigned char kFormatXSalsa20Poly1305 = 1;
constexpr std::size_t kHeaderSize = 1 + crypto_secretbox_NONCEBYTES;

void initSodiumOnce() {
    static const int result = sodium_init();
    if (result < 0) throw std::runtime_error("prefs: cannot set up libsodium");
}

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& file) {
    throw std::runtime_error("prefs: " + what + " " + file.filename().string() + ": " + std::strerror(errno));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { if (fd_ >= 0) ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
private:
    int fd_;
};

// Returns false when there is no key file yet.
bool readKeyFile(const std::filesystem::path& file, std::array<unsigned char, 32>& key) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return false;
        fail("cannot open", file);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) fail("cannot read", file);
    if (info.st_size != static_cast<off_t>(key.size()) ||
        ::read(fd.get(), key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
        throw std::runtime_error("prefs: " + file.filename().string() + " is damaged: it must hold exactly 32 bytes");
    }
    return true;
}

// Makes the new name of a file in `folder` survive a power loss, not only the file's bytes.
void syncFolder(const std::filesystem::path& folder) {
    FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

// What createKeyFile names its temporaries: the key file's name, a dot and six letters.
bool isKeyTemporary(const std::filesystem::path& candidate, const std::filesystem::path& keyFile) {
    const std::string name = candidate.filename().string();
    const std::string prefix = keyFile.filename().string() + ".";
    return name.size() == prefix.size() + 6 && name.starts_with(prefix);
}

// A creator killed between making its temporary and removing it leaves the temporary behind.
// A live creator holds a lock on its own, so a temporary whose lock can be taken is a leftover.
void removeLeftoverTemporaries(const std::filesystem::path& keyFile) {
    const std::filesystem::path folder = keyFile.has_parent_path() ? keyFile.parent_path() : ".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!isKeyTemporary(entry.path(), keyFile) || !entry.is_regular_file(error)) continue;
        FileDescriptor fd(::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() >= 0 && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlink(entry.path().c_str());
    }
}

enum class Creation { Made, AnotherCameFirst, TemporaryTaken };

// The key is written to a private temporary file and linked into place, so a reader never sees
// a half-written key and of two racing creators only one key survives.
Creation createKeyFile(const std::filesystem::path& file, std::array<unsigned char, 32>& key) {
    std::string temporary = file.string() + ".XXXXXX";
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));  // mode 0600
    if (fd.get() < 0) fail("cannot create", file);
    // Marks the temporary as ours while we live (see removeLeftoverTemporaries).
    ::flock(fd.get(), LOCK_EX);
    randombytes_buf(key.data(), key.size());
    bool written = ::write(fd.get(), key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
                   ::fsync(fd.get()) == 0;
    int linked = written ? ::link(temporary.c_str(), file.c_str()) : -1;
    int error = errno;
    ::unlink(temporary.c_str());
    if (linked == 0) {
        syncFolder(file.parent_path());
        return Creation::Made;
    }
    if (written && error == EEXIST) return Creation::AnotherCameFirst;
    // Another starting client took it for a leftover before we could lock it.
    if (written && error == ENOENT) return Creation::TemporaryTaken;
    errno = error;
    fail("cannot write", file);
}

}  // namespace

SecretBox::SecretBox(const std::filesystem::path& keyFile) {
    initSodiumOnce();
    removeLeftoverTemporaries(keyFile);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (readKeyFile(keyFile, key_)) return;
        if (createKeyFile(keyFile, key_) == Creation::Made) return;
    }
    fail("cannot open", keyFile);
}

SecretBox::~SecretBox() { sodium_memzero(key_.data(), key_.size()); }

std::string SecretBox::seal(std::string_view plain) const {
    std::string sealed(kHeaderSize + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    out[0] = kFormatXSalsa20Poly1305;
    unsigned char* nonce = out + 1;
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + kHeaderSize, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          nonce, key_.data());
    return sealed;
}

std::optional<std::string> SecretBox::open(std::string_view sealed) const {
    if (sealed.size() < kHeaderSize + crypto_secretbox_MACBYTES ||
        static_cast<unsigned char>(sealed[0]) != kFormatXSalsa20Poly1305) {
        return std::nullopt;
    }
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string plain(sealed.size() - kHeaderSize - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), in + kHeaderSize,
                                   sealed.size() - kHeaderSize, in + 1, key_.data()) != 0) {
        return std::nullopt;
    }
    return plain;
}

}  // namespace kest::backends
