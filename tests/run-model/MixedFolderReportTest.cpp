// The whole report of real folders, text and colours byte for byte, as the
// scan and the report made it before the report was rendered from the
// check's entries: the measure the rendering keeps to.
#include <gtest/gtest.h>

#include "FolderReport.h"
#include "JpegFixtures.h"

namespace qolt {
namespace {

using test::FolderFile;
using test::MakeJpeg;

// The separator line with its line break.
const std::string Sep = std::string(94, '-') + "\r\n";

// Runs real files through the scan and the rendering. The entries' order is the scan's, not that
// of Files: 王五.jpg is given before 压包成功！.png but comes after it in the report.
TEST(MixedFolderReport, IsTheReportOfEveryVerdictByteForByte) {
    // Fits the proportion, and fails only when padded or cut. The size shown is the whole KB plus
    // one: 2097152 bytes are 2048 KB and read 2049KB, while 1048577 bytes read 1025KB.
    const std::string photo = MakeJpeg({390, 567});
    // 480/640 is 0.75 against about 0.69 for 390/567, so this one is warned about, as is the wide
    // one.
    const std::string tall = MakeJpeg({480, 640});
    const std::string wide = MakeJpeg({640, 480});
    struct Case {
        const char* What;
        std::vector<FolderFile> Files;
        // Given by hand, as nothing is packed here; the path in it only has to appear in the text.
        PackOutcome Outcome;
        test::MarkedReport Expected;
    };
    // The first case has 13 files but counts 7 + 2 + 2 = 11: Thumbs.db and 考生证件编号.JPG appear
    // nowhere in the report. Its 压包成功！.png carries the success text in its name, and that part is
    // blue and selected. In the other cases a block without entries leaves an empty line and no
    // separator, so the report of passes only begins with two empty lines.
    const std::vector<Case> cases{
        {"failures, warnings and passes: not packed",
         {
             {"a.png", "x"},
             {"b.jpg", "not a photo"},
             {"c.jpg", test::PadToSize(photo, 2097152)},
             {"d.jpg", test::TruncateAfterFirstScanHeader(photo)},
             {"e.jpg", tall},
             {"f.jpg", photo},
             {"g.JPEG", wide},
             {"empty.jpg", ""},
             {"考生 张三.jpg", photo},
             {"王五.jpg", test::PadToSize(photo, 1048577)},
             {"压包成功！.png", "x"},
             {"Thumbs.db", "x"},
             {"考生证件编号.JPG", "x"},
         },
         PackOutcome{},
         {"<red>检查不通过：\r\n"
          "1) a.png   文件必须为JPG、JPEG类型\r\n"
          "2) b.jpg   文件为系统不能识别的类型\r\n"
          "3) c.jpg   文件大小2049KB,系统接受最大文件为1024KB\r\n"
          "4) d.jpg   文件不完整（照片数据被截断）\r\n"
          "5) empty.jpg   文件为系统不能识别的类型\r\n"
          "6) </red><blue>压包成功！</blue><red>.png   文件必须为JPG、JPEG类型\r\n"
          "7) 王五.jpg   文件大小1025KB,系统接受最大文件为1024KB</red>\r\n" +
              Sep +
              "<blue>检查警告：\r\n"
              "1) e.jpg   文件比例与系统需要求比例(宽*高：390*567)不符 \r\n"
              "2) g.JPEG   文件比例与系统需要求比例(宽*高：390*567)不符 </blue>\r\n" +
              Sep +
              "检查结果:\r\n"
              "未通过检查文件数 ( 7 )     警告文件数 ( 2 )     通过检查文件数 ( 2 )     \r\n" +
              Sep +
              "压包结果:\r\n"
              "<red>压包失败！</red>\r\n"
              "<red>有 7 个文件未通过检查 ，程序未对所选照片文件夹进行压包。</red>\r\n"
              "建议调整相片的比例为390*567,大小小于1024KB后重新压包。\r\n",
          "压包成功！"}},
        {"warnings and passes: packed",
         {{"e.jpg", tall}, {"f.jpg", photo}, {"g.JPEG", wide}},
         {PackResult::Succeeded, "/照片/批次 01.uif", ""},
         {"\r\n"
          "<blue>检查警告：\r\n"
          "1) e.jpg   文件比例与系统需要求比例(宽*高：390*567)不符 \r\n"
          "2) g.JPEG   文件比例与系统需要求比例(宽*高：390*567)不符 </blue>\r\n" +
              Sep +
              "检查结果:\r\n"
              "未通过检查文件数 ( 0 )     警告文件数 ( 2 )     通过检查文件数 ( 1 )     \r\n" +
              Sep +
              "压包结果:\r\n"
              "<blue>压包成功！</blue>\r\n"
              "<blue>但有2个图片比例与系统标准比例(390*567)不符,"
              "会造成照片失真，建议修改照片后重新压包。</blue>\r\n"
              "生成的文件路径:  /照片/批次 01.uif。\r\n",
          "压包成功！"}},
        {"passes only: packed",
         {{"f.jpg", photo}},
         {PackResult::Succeeded, "/照片/批次 01.uif", ""},
         {"\r\n"
          "\r\n"
          "检查结果:\r\n"
          "未通过检查文件数 ( 0 )     警告文件数 ( 0 )     通过检查文件数 ( 1 )     \r\n" +
              Sep +
              "压包结果:\r\n"
              "<blue>压包成功！</blue>\r\n"
              "照片检查通过，对照片文件夹压包任务完成。\r\n"
              "生成的文件路径:  /照片/批次 01.uif\r\n",
          "压包成功！"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case gets a new folder, so no file of an earlier case is in the scan.
        const test::MarkedReport report = test::ReportOfFolder(c.Files, c.Outcome);
        EXPECT_EQ(report.Marked, c.Expected.Marked);
        EXPECT_EQ(report.Selection, c.Expected.Selection);
    }
}

}  // namespace
}  // namespace qolt
