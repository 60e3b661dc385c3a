#pragma once
// Every platform service a scene test needs, as fakes, and the settings the tests run with.
// Test fixtures derive from it before their World member, so the fakes outlive the world.
#include "engine/services.hpp"
#include "support/fake_devices.hpp"
#include "support/fake_facebook.hpp"
#include "support/fake_http.hpp"
#include "support/fake_outbox.hpp"
#include "support/fake_picture_decoder.hpp"
#include "support/fake_prefs.hpp"
#include "support/fake_push.hpp"
#include "support/fake_system.hpp"

namespace kest::testing {

struct FakePlatform {
    FakeHttp http;
    FakePrefs prefs;
    FakeSystem system;
    FakeFacebook facebook;
    FakePush push;
    FakeCamera camera;  // lists no device unless a test gives it some
    FakeQr qr;
    FakeFrameWorker frameWorker;
    FakeEthereum ethereum;
    FakePictureDecoder pictures;
    FakeOutbox outbox;

    engine::Services services() {
        return engine::Services{.http = &http, .prefs = &prefs, .system = &system, .facebook = &facebook, .push = &push,
                                .camera = &camera, .qr = &qr, .ethereum = &ethereum,
                                .pictureDecoder = &pictures, .outbox = &outbox,
                                .frameWorker = &frameWorker};
    }
    static engine::Settings settings() {
        return engine::Settings{.server = "http://s/", .facebookAppId = "app-1", .pushAppId = "push-1",
                                .privacyUrl = "https://example.com/privacy", .version = "1.0"};
    }
};

}  // namespace kest::testing
