// Names that only POSIX file systems hold, through the whole report: bytes
// that are not UTF-8 and line breaks, as the report showed them before it was
// rendered from the check's entries.
#include <gtest/gtest.h>

#include "FolderReport.h"
#include "JpegFixtures.h"

namespace qolt {
namespace {

const std::string Sep = std::string(94, '-') + "\r\n";

TEST(MixedFolderReport, NamesThatAreNotTextStayAsTheReportShowedThem) {
    const std::vector<test::FolderFile> files{
        {"bad\xff.png", "x"},
        {"cut\xe4\xb8.jpg", test::MakeJpeg({480, 640})},
        {"line\r\nbreak.jpg", "not a photo"},
        {"2) fake.jpg   文件必须为JPG、JPEG类型", "x"},
        {"ok.jpg", test::MakeJpeg({390, 567})},
    };
    const test::MarkedReport report = test::ReportOfFolder(files, PackOutcome{});
    EXPECT_EQ(report.Marked,
              "<red>检查不通过：\r\n"
              "1) 2) fake.jpg   文件必须为JPG、JPEG类型   文件必须为JPG、JPEG类型\r\n"
              "2) bad\uFFFD.png   文件必须为JPG、JPEG类型\r\n"
              "3) line\r\n"
              "break.jpg   文件为系统不能识别的类型</red>\r\n" +
                  Sep +
                  "<blue>检查警告：\r\n"
                  "1) cut\uFFFD.jpg   文件比例与系统需要求比例(宽*高：390*567)不符 </blue>\r\n" +
                  Sep +
                  "检查结果:\r\n"
                  "未通过检查文件数 ( 3 )     警告文件数 ( 1 )     通过检查文件数 ( 1 )     \r\n" +
                  Sep +
                  "压包结果:\r\n"
                  "<red>压包失败！</red>\r\n"
                  "<red>有 3 个文件未通过检查 ，程序未对所选照片文件夹进行压包。</red>\r\n"
                  "建议调整相片的比例为390*567,大小小于1024KB后重新压包。\r\n");
    EXPECT_EQ(report.Selection, "压包失败！");
}

}  // namespace
}  // namespace qolt
