/*
 * Builds random but repeatable Chinese archive text from fixed word lists. TTextMaker owns one
 * Mersenne Twister seeded at construction, and every method draws from it, so the seed and the
 * order of calls decide what each call returns; with one standard library the same seed and calls
 * give the same text. pick weights entries by their position, so the order of a list sets how
 * often each word appears. The other makers only join picks, fixed phrases and uniform numbers.
 */
#pragma once
// Generated Chinese archive text for the benchmarks: titles, numbers, places and notes with the
// words of a real archive, the common ones far more often than the rare ones.
#include <QString>

#include <cmath>
#include <random>
#include <vector>

namespace ArchiveText {


// Each list runs from common to rare words, because pick favours the earlier entries; reordering a
// list changes the word frequencies.
inline const char *const kDocumentKinds[] = {"通知", "报告", "请示", "批复", "决定", "意见", "纪要", "通报", "方案",
                                      "计划", "总结", "规定", "办法", "合同", "协议", "证明", "申请", "说明",
                                      "简报", "函", "记录", "清单", "图纸", "台账", "凭证"};
inline const char *const kTopics[] = {
    "基建", "工程", "项目", "安全", "生产", "财务", "预算", "决算", "审计", "人事", "任免", "招聘", "培训",
    "考核", "工资", "社保", "采购", "设备", "维修", "档案", "管理", "信息化", "网络", "党建", "工会", "宣传",
    "会议", "环保", "质量", "技术", "改造", "验收", "招标", "投标", "施工", "设计", "监理", "消防", "后勤",
    "车辆", "办公", "用品", "资产", "土地", "房屋", "租赁", "科研", "专利", "标准", "统计", "工作", "要点",
    "实施", "细则", "制度", "建设", "调整", "机构", "职责", "编制", "干部", "职工", "退休", "福利", "医疗",
    "保险", "住房", "公积金", "奖励", "处分", "表彰", "先进", "评选", "检查", "整改", "落实", "部署", "推进",
    "事项", "问题", "情况", "经费", "报销", "发票", "合同管理", "基础设施", "安全生产", "质量管理", "节能减排",
    "应急预案", "防汛", "抗旱", "疫情防控", "乡村振兴", "教育", "卫生", "交通", "水利", "电力", "通信",
    "供水", "供暖", "绿化", "道路", "桥梁", "厂房", "仓库", "食堂", "宿舍", "档案馆", "图书", "资料",
    "数据", "软件", "硬件", "系统", "平台", "年度", "季度", "月度", "专项", "综合", "重点", "重大", "一般",
    "临时", "长期", "规划", "发展", "改革", "创新", "合作", "交流", "接待", "考察", "调研", "督查", "巡视",
    "整顿", "清理", "登记", "备案", "审批", "许可", "验收报告", "竣工", "结算", "付款", "借款", "贷款",
    "担保", "诉讼", "仲裁", "信访", "保密", "印章", "证照", "执照", "资质", "认证", "评审", "鉴定"};
inline const char *const kVerbs[] = {"关于", "关于印发", "关于转发", "关于做好", "关于加强", "关于开展", "关于进一步",
                              "关于调整", "关于成立", "关于召开", "关于报送", "关于申请", "关于同意"};
inline const char *const kDepartments[] = {"办公室", "财务处", "人事处", "基建处", "后勤处", "技术部", "生产部",
                                    "质检部", "销售部", "档案室", "工会", "团委", "纪委", "党委办公室",
                                    "设备科", "安全科", "供应科", "计划科", "总工办", "信息中心"};
inline const char *const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙",
                                 "马", "朱", "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋"};
inline const char *const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰",
                              "娟", "涛", "明", "超", "秀英", "霞", "平", "刚", "桂英", "建国", "志强",
                              "海燕", "红梅", "国华", "晓东", "文博", "子涵"};
inline const char *const kSecrecy[] = {"公开", "内部", "秘密", "机密"};
inline const char *const kTerms[] = {"永久", "长期", "短期", "30年", "10年"};
inline const char *const kLatin[] = {"GB/T", "ISO9001", "PDF", "CAD", "ERP", "OA", "ISO14001", "JGJ", "DB11", "QC"};
inline const char *const kFileKinds[] = {".pdf", ".doc", ".jpg", ".dwg", ".xls"};

class TTextMaker {
public:
    explicit TTextMaker(unsigned seed) : m_random(seed) {}

    // Zipf-like: the first entries of a list come up far more often than the last.
    template <size_t N> QString pick(const char *const (&list)[N])
    {
        // Computed once for each list length N, since the function is instantiated per N and the
        // weights depend on nothing else. Entry i weighs 1/(i+1)^0.8. For the four entries of
        // kSecrecy that gives 1, 0.574, 0.415 and 0.330, so the first comes up about 43% of the
        // time and the last about 14%.
        static const std::vector<double> weights = [] {
            std::vector<double> w(N);
            for (size_t i = 0; i < N; ++i)
                w[i] = 1.0 / std::pow(double(i + 1), 0.8);
            return w;
        }();
        // discrete_distribution normalises the weights, so they need not sum to one.
        std::discrete_distribution<size_t> d(weights.begin(), weights.end());
        return QString::fromUtf8(list[d(m_random)]);
    }
    // Uniform from 0 to below-1; below must be at least 1, because uniform_int_distribution needs
    // a non-empty range.
    int number(int below) { return std::uniform_int_distribution<int>(0, below - 1)(m_random); }
    // number(100) gives 0 to 99, so percent 30 is true for 30 of the 100 values; 0 is never true
    // and 100 is always true.
    bool chance(int percent) { return number(100) < percent; }

    QString person() { return pick(kSurnames) + pick(kGiven); }
    // A year from 2000 to 2024.
    QString year() { return QString::number(2000 + number(25)); }
    QString title()
    {
        QString t;
        // Picks one of four title shapes with equal chance; the default case puts a Latin code
        // inside full-width brackets.
        switch (number(4)) {
        case 0:
            t = pick(kVerbs) + pick(kTopics) + pick(kTopics) + QStringLiteral("的") + pick(kDocumentKinds);
            break;
        case 1:
            t = pick(kDepartments) + year() + QStringLiteral("年度") + pick(kTopics) + pick(kDocumentKinds);
            break;
        case 2:
            t = pick(kTopics) + pick(kTopics) + pick(kTopics) + pick(kDocumentKinds);
            break;
        default:
            t = pick(kVerbs) + pick(kTopics) + QStringLiteral("（") + pick(kLatin) + QStringLiteral("）")
                + pick(kTopics) + pick(kDocumentKinds);
            break;
        }
        return t;
    }
    // The counter is zero-padded to four digits, so 42 becomes 0042.
    QString archiveNumber() { return QStringLiteral("WS·") + year() + QStringLiteral("-") + pick(kTerms) + u'-' + QString::number(number(10000)).rightJustified(4, u'0'); }
    QString place()
    {
        // Store 1 to 5, area letter A to D ('A' plus 0 to 3), cabinet 1 to 40.
        return QString::number(1 + number(5)) + QStringLiteral("号库房") + QChar(u'A' + number(4))
               + QStringLiteral("区") + QString::number(1 + number(40)) + QStringLiteral("柜");
    }
    QString note()
    {
        return QStringLiteral("本卷包括") + pick(kTopics) + QStringLiteral("和") + pick(kTopics)
               + QStringLiteral("相关材料，由") + person() + QStringLiteral("整理移交");
    }

    // Running text of about characters characters, in sentences, as a letter or a report holds it.
    QString paragraph(int characters)
    {
        QString text;
        // Adds whole sentences until the length reaches characters, so the result can run past it
        // by up to one sentence; characters of zero or less gives an empty string.
        while (text.size() < characters) {
            switch (number(3)) {
            case 0:
                text += title() + QStringLiteral("已经") + pick(kDepartments) + QStringLiteral("研究同意。");
                break;
            case 1:
                text += note() + QStringLiteral("，请") + person() + QStringLiteral("负责落实。");
                break;
            default:
                text += pick(kVerbs) + pick(kTopics) + pick(kTopics) + QStringLiteral("，按照") + pick(kLatin)
                        + QStringLiteral("的要求") + pick(kTopics) + QStringLiteral("。");
                break;
            }
        }
        return text;
    }

private:
    std::mt19937 m_random;
};

} // namespace ArchiveText
