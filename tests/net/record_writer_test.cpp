/*
 * Checks the JSON text that writeRecord makes of a record, down to the order of its keys, and that
 * readRecord gets the same values back from it.
 */
#include "net/record_writer.hpp"

#include <gtest/gtest.h>

#include "net/record_reader.hpp"

namespace kest::net {
namespace {

TEST(WriteRecord, MemberInfoIsCompactAndOrdered) {
    EXPECT_EQ(writeRecord(MemberInfo{}),
              R"({"actId":0,"msnId":0,"isSuccess":false,"msg":"","data":{"username":"","cellphone":"","group":""}})");
    // The quotes inside the group's name are escaped, while the Chinese characters go out as they
    // are, not as numeric escapes.
    const MemberInfo member{1, 2, true, "ok", {"陳小明", "0912", "A \"組\""}};
    EXPECT_EQ(writeRecord(member),
              R"({"actId":1,"msnId":2,"isSuccess":true,"msg":"ok","data":{"username":"陳小明","cellphone":"0912","group":"A \"組\""}})");
    EXPECT_EQ(writeRecord(member.data), R"({"username":"陳小明","cellphone":"0912","group":"A \"組\""})");
}

TEST(WriteRecord, MemberInfoRoundTrips) {
    // Values at the edge: a negative id, the largest 32-bit one, and a line break, which JSON has
    // to escape inside a string.
    const MemberInfo member{-5, 2147483647, true, "line\nbreak", {"名", "", "g"}};
    const auto text = writeRecord(member);
    const auto back = readRecord<MemberInfo>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->actId, member.actId);
    EXPECT_EQ(back->msnId, member.msnId);
    EXPECT_EQ(back->isSuccess, member.isSuccess);
    EXPECT_EQ(back->msg, member.msg);
    EXPECT_EQ(back->data.username, member.data.username);
    EXPECT_EQ(back->data.cellphone, member.data.cellphone);
    EXPECT_EQ(back->data.group, member.data.group);
    EXPECT_EQ(writeRecord(*back), text);
}

// A kind goes back out as the word the server sent, known or not.
TEST(WriteRecord, KindsAreWrittenAsTheServersWords) {
    for (const std::string word : {"point", "Point", "lottery", ""}) {
        // The keys stand in the writer's own order, since the result is compared whole; 0.5 is
        // exact in binary and so comes back unchanged.
        const std::string text = R"({"rwd_type":")" + word +
                                 R"(","rwd_content":{"content":"","url":"","point":"1","probability":0.5,"name":""}})";
        const auto read = readRecord<missionReward>(text);
        ASSERT_TRUE(read) << word;
        EXPECT_EQ(writeRecord(*read), text);
    }
    EXPECT_EQ(writeRecord(missionKeeper{.kpr_type = "survey"}).substr(0, 24), R"({"kpr_type":"survey","kp)");
}

}  // namespace
}  // namespace kest::net
