/*
 * Has a task wait for a picture to be decoded and checks when and with what it goes on.
 * HeldDecoder keeps the job and its callback, so each test chooses the moment of the answer. An
 * answer only hands over the result; the task goes on in the world's next step, if its owner still
 * exists.
 */
#include "engine/picture_decoding.hpp"

#include <gtest/gtest.h>

#include "engine/world.hpp"
#include "platform/picture_decoder.hpp"

namespace {

using namespace kest::engine;
using kest::platform::DecodedPicture;

// Keeps each job until the test answers it, as a decoder thread that takes its time would.
struct HeldDecoder : kest::platform::PictureDecoder {
    void decode(std::string bytes, std::function<void(DecodedPicture)> done) override {
        jobs.emplace_back(std::move(bytes), std::move(done));
    }
    std::vector<std::pair<std::string, std::function<void(DecodedPicture)>>> jobs;
};

DecodedPicture twoByOne() {
    DecodedPicture p;
    p.width = 2;
    p.height = 1;
    // Four bytes for each of the 2 × 1 pixels.
    p.rgba.assign(8, 0xAB);
    return p;
}

struct DecodingWorld : ::testing::Test {
    // Declared before the world, which holds its address, and so destroyed after it.
    HeldDecoder decoder;
    World world{Services{.pictureDecoder = &decoder}};
    SceneObject& owner = world.create("owner");
};

// The bytes are taken by value, so the task owns them while it waits. out and done are references
// and must outlive the task.
Task<> decodeInto(std::string bytes, DecodeResult& out, bool& done) {
    out = co_await decodeDownloaded(std::move(bytes));
    done = true;
}

TEST_F(DecodingWorld, ResultResumesTheTaskInTheNextFrame) {
    DecodeResult result;
    bool done = false;
    owner.start(decodeInto("bytes", result, done));
    // start() has already run the task as far as its wait, so the job is there before any step.
    ASSERT_EQ(decoder.jobs.size(), 1u);
    EXPECT_EQ(decoder.jobs[0].first, "bytes");
    decoder.jobs[0].second(twoByOne());  // from the decoder's thread: nothing runs yet
    EXPECT_FALSE(done);
    world.step(1.f / 60);
    ASSERT_TRUE(done);
    ASSERT_NE(result.picture, nullptr);
    EXPECT_EQ(result.picture->width, 2);
    EXPECT_EQ(result.picture->rgba, std::vector<std::uint8_t>(8, 0xAB));
}

TEST_F(DecodingWorld, RefusalAndMissingDecoderComeBackAsErrors) {
    DecodeResult result;
    bool done = false;
    owner.start(decodeInto("junk", result, done));
    DecodedPicture refused;
    refused.error = "not a PNG or JPEG picture";
    decoder.jobs[0].second(std::move(refused));
    world.step(1.f / 60);
    ASSERT_TRUE(done);
    EXPECT_EQ(result.picture, nullptr);
    EXPECT_EQ(result.error, "not a PNG or JPEG picture");

    World bare{Services{}};
    // Cleared so that the second task has to set it again; result still holds the first error
    // until then.
    done = false;
    bare.create("owner").start(decodeInto("bytes", result, done));
    bare.step(1.f / 60);
    ASSERT_TRUE(done);
    EXPECT_EQ(result.error, "no picture decoder");
}

TEST_F(DecodingWorld, ResultAfterTheOwnerIsGoneIsDropped) {
    DecodeResult result;
    bool done = false;
    owner.start(decodeInto("bytes", result, done));
    world.destroy(owner);
    // The step completes the destruction and ends the waiting task, so the answer below comes too
    // late for it and must not touch result or done.
    world.step(1.f / 60);
    decoder.jobs[0].second(twoByOne());
    world.step(1.f / 60);
    EXPECT_FALSE(done);
}

}  // namespace
