// The one parser of the command table (CommandLineUnit.h): dispatch, --help, --version, the
// usage and the manual page, all read from CommandLine::Commands().
#include "app/CommandLineUnit.h"

#include "data/KXFun.h"
#include "data/SessionUnit.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace CommandLine {

namespace {

// Serves as argv[0] for every command's parser and heads every synopsis.
const QString kProgram = QStringLiteral("kxarchive");

// Added to every command's parser, so "kxarchive backup --help" prints that command's help.
const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示帮助并退出"));
const QCommandLineOption kVersion({QStringLiteral("v"), QStringLiteral("version")},
                                  QStringLiteral("显示版本并退出"));

// "--keep 份数"
QString OptionText(const QCommandLineOption &option)
{
    // The last name is taken as the long form; kHelp lists "h" then "help", which gives "--help".
    QString text = QStringLiteral("--") + option.names().constLast();
    if (!option.valueName().isEmpty())
        text += u' ' + option.valueName();
    return text;
}

// "audit verify" gives two words; that count is how many leading arguments belong to the command's
// name.
QStringList Words(const TCommand &command) { return command.Name.split(u' '); }

// The options in synopsis form: "[--a X]", "--b Y", "(--c Z | --d W)".
QString OptionsSynopsis(const TCommand &command)
{
    QStringList parts;
    QStringList group;
    // Consecutive OneOf options collect in group, and any other option, or the end of the list,
    // closes the group as one part: Optional a, OneOf b, OneOf c gives "[--a X] (--b Y | --c Z)".
    const auto closeGroup = [&] {
        if (!group.isEmpty())
            parts << u'(' + group.join(QStringLiteral(" | ")) + u')';
        group.clear();
    };
    for (const TOption &o : command.Options) {
        if (o.Need != TNeed::OneOf)
            closeGroup();
        switch (o.Need) {
        case TNeed::Optional:
            parts << u'[' + OptionText(o.Option) + u']';
            break;
        case TNeed::Required:
            parts << OptionText(o.Option);
            break;
        case TNeed::OneOf:
            group << OptionText(o.Option);
            break;
        }
    }
    closeGroup();
    return parts.join(u' ');
}

// What a parsed command line lacks of the command's options; empty when complete.
QString MissingOptions(const TCommand &command, const QCommandLineParser &parser)
{
    QStringList group;
    int givenInGroup = 0;
    QString missing;
    const auto closeGroup = [&] {
        // A group is satisfied only when exactly one of its options is given; none or two both
        // fail. Only the first problem found is kept.
        if (!group.isEmpty() && givenInGroup != 1 && missing.isEmpty())
            missing = QStringLiteral("必须给出其中一个选项: ") + group.join(QStringLiteral(" | "));
        group.clear();
        givenInGroup = 0;
    };
    for (const TOption &o : command.Options) {
        if (o.Need != TNeed::OneOf)
            closeGroup();
        // Required options are checked in table order; an earlier missing option or group wins.
        if (o.Need == TNeed::Required && !parser.isSet(o.Option) && missing.isEmpty())
            missing = QStringLiteral("缺少选项: ") + OptionText(o.Option);
        if (o.Need == TNeed::OneOf) {
            group << OptionText(o.Option);
            givenInGroup += parser.isSet(o.Option) ? 1 : 0;
        }
    }
    closeGroup();
    return missing;
}

// man(7) text: a backslash is written "\e", a minus "\-", and a line may not begin with a dot
// or an apostrophe. Chinese text has no blanks to break lines at: a line may break after any of
// its characters ("\:").
QString Roff(const QString &text)
{
    QString out;
    for (QChar c : text) {
        // "a-b" becomes "a\-b"; each character in the ranges below is also followed by "\:".
        if (c == u'\\')
            out += QStringLiteral("\\e");
        else if (c == u'-')
            out += QStringLiteral("\\-");
        else
            out += c;
        const char16_t u = c.unicode();
        // U+3000 to U+9FFF spans CJK punctuation, kana and the unified ideographs; U+FF00 to
        // U+FFEF holds the fullwidth forms.
        if ((u >= 0x3000 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF))
            out += QStringLiteral("\\:");
    }
    // Only the start of the whole string is checked, so each text is one output line; "\&" is
    // zero-width and keeps a leading dot from being read as a request.
    if (out.startsWith(u'.') || out.startsWith(u'\''))
        out.prepend(QStringLiteral("\\&"));
    return out;
}

int RunCommand(const TCommand &command, const QStringList &arguments)
{
    QCommandLineParser parser;
    // Options may follow the positional arguments, as in "backup /dir --keep 3".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOption(kHelp);
    for (const TOption &o : command.Options)
        parser.addOption(o.Option);
    const QString usage = QStringLiteral("用法: ") + Synopsis(command);
    // The command's own words are cut off and the program name put back as argv[0]: for "audit
    // verify x" the parser sees "kxarchive x".
    if (!parser.parse(QStringList{kProgram} + arguments.mid(int(Words(command).size())))) {
        // Unknown options get their own message; any other parse error, such as a missing option
        // value, uses the parser's text.
        const QString reason = parser.unknownOptionNames().isEmpty()
                                   ? QStringLiteral("命令行错误: ") + parser.errorText()
                                   : QStringLiteral("未知的选项: ") + parser.unknownOptionNames().join(u' ');
        return Say(stderr, reason + u'\n' + usage, Usage);
    }
    if (parser.isSet(kHelp))
        return Say(stdout, HelpText(command), Done);
    // A command with one required and one optional argument accepts one or two positional
    // arguments; zero or three end with exit code 2.
    const qsizetype required = std::count_if(command.Arguments.cbegin(), command.Arguments.cend(),
                                             [](const TArgument &a) { return !a.Optional; });
    if (const qsizetype given = parser.positionalArguments().size(); given < required || given > command.Arguments.size())
        return Say(stderr, QStringLiteral("参数的个数不对") + u'\n' + usage, Usage);
    if (const QString missing = MissingOptions(command, parser); !missing.isEmpty())
        return Say(stderr, missing + u'\n' + usage, Usage);
    // The temp folder and the work date are set only after the command line has been checked, just
    // before Run.
    TempPath = GetTempDir();
    RefreshWorkDate();
    return command.Run(parser);
}

// Options of the window system the program passes on to it.
bool IsWindowSystemOption(const char *argument)
{
    for (const char *option : {"-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-style", "-stylesheet",
                               "-reverse", "-session", "-display", "-geometry", "-qwindowgeometry", "-qwindowtitle",
                               "-qwindowicon", "-widgetcount", "-nograb", "-dograb", "-sync"}) {
        if (std::strcmp(argument, option) == 0)
            return true;
    }
    return false;
}

QStringList ArgumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    // argv[0] is skipped; each argument is decoded from the local 8-bit encoding.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

const TCommand *Find(const QStringList &arguments)
{
    const TCommand *found = nullptr;
    for (const TCommand &command : Commands()) {
        const QStringList words = Words(command);
        // The longest name wins: "audit verify" before a plain "audit".
        if (arguments.mid(0, int(words.size())) == words && (!found || words.size() > Words(*found).size()))
            found = &command;
    }
    return found;
}

// KX_VERSION has to expand to a string literal for QStringLiteral to accept it.
QString Version() { return QStringLiteral(KX_VERSION); }

QString Synopsis(const TCommand &command)
{
    QStringList parts{kProgram, command.Name};
    for (const TArgument &a : command.Arguments)
        parts << (a.Optional ? u'[' + a.Name + u']' : a.Name);
    if (const QString options = OptionsSynopsis(command); !options.isEmpty())
        parts << options;
    return parts.join(u' ');
}

QString UsageText()
{
    QString text = QStringLiteral("用法: kxarchive 命令 [选项] [参数]\n"
                                  "      kxarchive 命令 --help\n"
                                  "      kxarchive --help | --version\n"
                                  "不带参数启动时打开程序窗口。\n\n命令:\n");
    for (const TCommand &command : Commands())
        text += QStringLiteral("  ") + command.Name.leftJustified(10) + u' ' + command.Summary + u'\n';
    return text + QStringLiteral("\n退出码: 0 完成, 1 失败(原因写在标准错误输出), 2 命令行错误。");
}

QString HelpText(const TCommand &command)
{
    QString text = QStringLiteral("用法: ") + Synopsis(command) + QStringLiteral("\n\n") + command.Summary + u'\n';
    if (!command.Arguments.isEmpty()) {
        text += QStringLiteral("\n参数:\n");
        for (const TArgument &a : command.Arguments)
            text += QStringLiteral("  ") + a.Name.leftJustified(20) + u' ' + a.Description + u'\n';
    }
    text += QStringLiteral("\n选项:\n");
    for (const TOption &o : command.Options)
        text += QStringLiteral("  ") + OptionText(o.Option).leftJustified(20) + u' ' + o.Option.description() + u'\n';
    text += QStringLiteral("  ") + OptionText(kHelp).leftJustified(20) + u' ' + kHelp.description() + u'\n';
    for (const QString &note : command.Notes)
        text += u'\n' + note + u'\n';
    // trimmed removes the trailing newline that the last note or option line leaves.
    return text.trimmed();
}

QString ManPage()
{
    QStringList m;
    // A macro line as it stands; prose through Roff.
    const auto text = [&m](const QString &line) { m << Roff(line); };
    const auto item = [&](const QString &term, const QString &description) {
        m << QStringLiteral(".TP") << QStringLiteral(".B ") + Roff(term);
        text(description);
    };
    // .nh turns hyphenation off and .ad l sets left alignment, so lines break only at the "\:"
    // points Roff adds.
    m << QStringLiteral(".TH KXARCHIVE 1 \"\" \"kxarchive ") + Version() + QStringLiteral("\" \"KXzuze管理系统\"")
      << QStringLiteral(".nh") << QStringLiteral(".ad l") << QStringLiteral(".SH 名称");
    text(QStringLiteral("kxarchive - KXzuze管理系统:档案管理程序和它的命令"));
    m << QStringLiteral(".SH 概要") << QStringLiteral(".B kxarchive") << QStringLiteral(".br");
    for (const TCommand &command : Commands())
        m << Roff(Synopsis(command)) << QStringLiteral(".br");
    text(QStringLiteral("kxarchive --help | --version"));
    m << QStringLiteral(".SH 描述");
    text(QStringLiteral("不带参数启动时,程序打开它的窗口:登录,然后是主窗口。"
                        "第一个参数是一个文件时,程序也打开窗口,报表设置窗口打开这个报表模板文件。"));
    m << QStringLiteral(".PP");
    text(QStringLiteral("以一个命令启动时,程序不打开窗口,做完这个命令就退出,可以在计划任务和脚本里使用。"
                        "命令使用程序窗口用的同一个数据库目录。"));
    m << QStringLiteral(".SH 命令");
    for (const TCommand &command : Commands()) {
        m << QStringLiteral(".SS ") + Roff(command.Name) << QStringLiteral(".B ") + Roff(Synopsis(command))
          << QStringLiteral(".PP");
        text(command.Summary);
        for (const TArgument &a : command.Arguments)
            item(a.Name, a.Description);
        for (const TOption &o : command.Options)
            item(OptionText(o.Option), o.Option.description());
        for (const QString &note : command.Notes) {
            m << QStringLiteral(".PP");
            text(note);
        }
    }
    m << QStringLiteral(".SH 选项");
    item(QStringLiteral("-h, --help"), QStringLiteral("显示用法;在命令后面时显示这个命令的帮助。"));
    item(QStringLiteral("-v, --version"), QStringLiteral("显示版本。"));
    m << QStringLiteral(".SH 退出状态");
    item(QStringLiteral("0"), QStringLiteral("命令完成。"));
    item(QStringLiteral("1"), QStringLiteral("命令失败,原因写在标准错误输出上。"));
    item(QStringLiteral("2"), QStringLiteral("命令行错误:未知的命令或选项,缺少参数。用法写在标准错误输出上。"));
    m << QStringLiteral(".SH 环境变量");
    item(QStringLiteral("KX_SETTINGS_DIR"), QStringLiteral("设置文件所在的目录,默认是 ~/.config。"));
    m << QStringLiteral(".SH 文件");
    item(QStringLiteral("~/.config/RUDEZOREZI.ini"), QStringLiteral("程序的设置,其中有数据库目录的位置。"));
    item(QStringLiteral("/usr/libexec/kxarchive/kxarchive-xls"), QStringLiteral("读取旧的 Excel .xls 文件的辅助程序。"));
    m << QStringLiteral(".SH 参见");
    text(QStringLiteral("帮助页和 README 在 /usr/share/doc/kxarchive/ 里。"));
    return m.join(u'\n') + u'\n';
}

int Say(FILE *stream, const QString &text, int code)
{
    // Always written as UTF-8 and flushed at once, so standard output and standard error lines
    // appear in the order they were said.
    std::fputs((text + u'\n').toUtf8().constData(), stream);
    std::fflush(stream);
    return code;
}

} // namespace CommandLine

bool IsCommandLine(int argc, char *argv[])
{
    // With no argument the program opens its windows.
    if (argc < 2)
        return false;
    // The designer opens a template file named first; the window system takes its own options.
    return !CommandLine::IsWindowSystemOption(argv[1]) && !QFileInfo(QString::fromLocal8Bit(argv[1])).isFile();
}

bool CommandLinePaints(int argc, char *argv[])
{
    // Looked up the same way as dispatch, so the row's Paints flag answers for exactly the command
    // that will run.
    const CommandLine::TCommand *command = CommandLine::Find(CommandLine::ArgumentsOf(argc, argv));
    return command && command->Paints;
}

int RunCommandLine(const QStringList &arguments)
{
    using namespace CommandLine;
    // arguments[0] is the program name; rest holds what the user typed.
    const QStringList rest = arguments.mid(1);
    // value(0) is empty when no argument was given; the empty name then matches no command and is
    // reported as an unknown command.
    const QString first = rest.value(0);
    // Top-level help and version are recognised only as the first argument; "-?" also asks for
    // help.
    if (first == u"-h" || first == u"--help" || first == u"-?")
        return Say(stdout, UsageText(), Done);
    if (first == u"-v" || first == u"--version")
        return Say(stdout, kProgram + u' ' + Version(), Done);
    if (const TCommand *command = Find(rest))
        return RunCommand(*command, rest);
    // A first word starting with a dash is reported as an unknown option, anything else as an
    // unknown command; both exit with 2 and print the usage.
    const QString reason = first.startsWith(u'-') ? QStringLiteral("未知的选项: ") : QStringLiteral("未知的命令: ");
    return Say(stderr, reason + first + u'\n' + UsageText(), Usage);
}
