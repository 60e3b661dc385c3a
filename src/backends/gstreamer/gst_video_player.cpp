/*
 * Plays a clip with GStreamer's playbin and hands its pictures out as RGBA frames. onSample runs
 * on a streaming thread and leaves the newest picture under a mutex, where takeFrame picks it up.
 * Errors and the end of the clip wait on the bus until state() reads them, so the owner has to
 * keep calling state() to learn of them. Setup problems do not throw: they too show up as a failed
 * state with a text.
 */
#include "backends/gstreamer/gst_video_player.hpp"

#include <mutex>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include "engine/log.hpp"

namespace kest::backends {
namespace {

void initOnce() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

// The named audio sink when it opens, else a fake one that keeps the clip's pace.
GstElement* audioSink(const std::string& name) {
    if (GstElement* sink = gst_element_factory_make(name.c_str(), nullptr)) {
        // New elements carry a floating reference; sinking it makes it ours, so the unref below
        // really frees the sink. Either sink is returned with one reference that the caller must
        // give up.
        gst_object_ref_sink(sink);
        // Going to READY makes the sink open its device, which shows whether there is one. It must
        // be back at NULL before it is freed or handed on.
        const bool opens = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
        gst_element_set_state(sink, GST_STATE_NULL);
        if (opens) return sink;
        gst_object_unref(sink);
    }
    logLine("video: no audio output opens (" + name + "); the clip plays without sound");
    GstElement* fake = gst_element_factory_make("fakesink", nullptr);
    if (fake) {
        gst_object_ref_sink(fake);
        // fakesink does not wait for the clock by default and would swallow the sound as fast as
        // it is decoded.
        g_object_set(fake, "sync", TRUE, nullptr);
    }
    return fake;
}

class GstClip : public platform::VideoClip {
public:
    GstClip(const std::string& uri, const GstVideoPlayer::Options& options) {
        initOnce();
        pipeline_ = gst_element_factory_make("playbin", nullptr);
        GstElement* video = gst_element_factory_make("appsink", nullptr);
        GstElement* audio = audioSink(options.audioSink);
        if (!pipeline_ || !video || !audio) {
            fail("GStreamer's playbin, appsink or fakesink is missing");
            // video still has its floating reference and is sunk first, while audio is already
            // owned. The destructor frees pipeline_ if it was made.
            if (video) gst_object_unref(gst_object_ref_sink(video));
            if (audio) gst_object_unref(audio);
            return;
        }
        gst_object_ref_sink(pipeline_);
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBA", nullptr);
        // At most one picture waits in the sink, and a newer one pushes it out instead of blocking
        // the decoder; "sync" releases each at its time in the clip.
        g_object_set(video, "caps", caps, "sync", TRUE, "max-buffers", 1u, "drop", TRUE, nullptr);
        gst_caps_unref(caps);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &GstClip::onSample;
        // The sink copies the callbacks struct but keeps `this` as a bare pointer, so the clip
        // must stop the pipeline before it goes away.
        gst_app_sink_set_callbacks(GST_APP_SINK(video), &callbacks, this, nullptr);
        g_object_set(pipeline_, "uri", uri.c_str(), "video-sink", video, "audio-sink", audio, nullptr);
        gst_object_unref(audio);  // playbin holds it now
        bus_ = gst_element_get_bus(pipeline_);
        // Most failures arrive later on the bus; this reads the ones that are there at once.
        if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) readBus();
    }

    ~GstClip() override {
        if (pipeline_) {
            // Stops the streaming threads, so no callback runs after this.
            gst_element_set_state(pipeline_, GST_STATE_NULL);
            gst_object_unref(pipeline_);
        }
        if (bus_) gst_object_unref(bus_);
    }

    platform::ClipState state() override {
        // The bus comes first, so a clip that has already failed or ended is not reported as
        // Playing on account of an earlier frame.
        readBus();
        if (state_ == platform::ClipState::Starting) {
            std::lock_guard lock(mutex_);
            if (sawFrame_) state_ = platform::ClipState::Playing;
        }
        return state_;
    }

    // Changes only in the constructor or during state(), so ask state() first.
    std::string error() const override { return error_; }

    std::optional<platform::VideoFrame> takeFrame() override {
        std::lock_guard lock(mutex_);
        std::optional<platform::VideoFrame> out = std::move(newest_);
        // A moved-from optional still holds a value; without the reset the next call would return
        // an emptied frame instead of nothing.
        newest_.reset();
        return out;
    }

private:
    // On a streaming thread.
    static GstFlowReturn onSample(GstAppSink* sink, gpointer self) {
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_OK;
        platform::VideoFrame frame;
        GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
        gst_structure_get_int(s, "width", &frame.width);
        gst_structure_get_int(s, "height", &frame.height);
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        // Rows of RGBA are a multiple of 4 bytes, so GStreamer's rows carry no padding.
        const std::size_t bytes = std::size_t(frame.width) * std::size_t(frame.height) * 4;
        // A 640 by 360 picture needs 921,600 bytes. A smaller buffer is not copied, which leaves
        // rgba empty and skips the picture while the clip goes on.
        if (buffer && frame.width > 0 && frame.height > 0 && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            if (map.size >= bytes) frame.rgba.assign(map.data, map.data + bytes);
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        if (frame.rgba.empty()) return GST_FLOW_OK;
        auto* clip = static_cast<GstClip*>(self);
        // Taken only after the pixels are copied, so takeFrame waits for no more than a move.
        std::lock_guard lock(clip->mutex_);
        clip->newest_ = std::move(frame);
        clip->sawFrame_ = true;
        return GST_FLOW_OK;
    }

    void readBus() {
        if (!bus_) return;
        // Drains the bus without waiting; messages of other kinds are thrown away. The first error
        // is kept, and an end of stream after it does not hide it.
        while (GstMessage* m = gst_bus_pop_filtered(bus_, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS))) {
            if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR && state_ != platform::ClipState::Failed) {
                GError* err = nullptr;
                gchar* debug = nullptr;
                gst_message_parse_error(m, &err, &debug);
                fail(std::string(err ? err->message : "unknown error") + (debug ? std::string(" (") + debug + ")" : ""));
                if (err) g_error_free(err);
                g_free(debug);
            } else if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS && state_ != platform::ClipState::Failed) {
                state_ = platform::ClipState::Ended;
            }
            gst_message_unref(m);
        }
    }

    void fail(std::string why) {
        error_ = std::move(why);
        state_ = platform::ClipState::Failed;
    }

    GstElement* pipeline_ = nullptr;
    GstBus* bus_ = nullptr;
    platform::ClipState state_ = platform::ClipState::Starting;
    std::string error_;
    std::mutex mutex_;
    std::optional<platform::VideoFrame> newest_;  // guarded by mutex_
    bool sawFrame_ = false;                       // guarded by mutex_
};

}  // namespace

std::unique_ptr<platform::VideoClip> GstVideoPlayer::play(const std::string& address) {
    // Needed before gst_filename_to_uri, which runs ahead of the clip's constructor.
    initOnce();
    if (address.find("://") != std::string::npos) return std::make_unique<GstClip>(address, options_);
    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(address.c_str(), &error);
    if (error) g_error_free(error);
    // A path that cannot be converted still yields a clip, so the caller gets an object whose
    // state() can be asked.
    auto clip = std::make_unique<GstClip>(uri ? std::string(uri) : "file://" + address, options_);
    g_free(uri);
    return clip;
}

}  // namespace kest::backends
