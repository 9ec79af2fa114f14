// The command line, standard input and prompt of an official client's turn, item for item,
// and the images a turn sends: which ones, their types, labels and files.

#include "runtime_oficial/runtime_oficial.h"

#include "apoio/agentes_oficiais.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "runtime_oficial/runtime_oficial_conta.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// The normal command line of an id with the three switches and nothing else.
QStringList linha(const QString& id, bool codigo, bool completo, bool aprovar, const QString& modelo = {},
                  const QStringList& imagens = {}, const QList<ServidorPonteRuntime>& servidores = {},
                  const QString& config = {}, const QString& thinking = u"auto"_s, bool comandos = true) {
    // The fixed arguments decide what the tests can read from the result: "/t/pedido.md" is the
    // request file, "/proj" the project folder, and the false before the empty text keeps Plan
    // mode off with no isolated folder. The three switches travel in the order code, full access,
    // approve edits, after the configuration path, while the commands door goes last.
    return runtime_oficial::argumentosDeExecucaoRuntimeOficial(id, u"/t/pedido.md"_s, u"/proj"_s, modelo,
                                                               thinking, imagens, servidores, config, codigo,
                                                               completo, aprovar, false, {}, comandos);
}

// Turns a thrown ErroDeEstado into its message so a test can compare the exact wording. When
// nothing is thrown the result is "(sem falha)", which matches no expected message, so a missing
// error shows up as a failed comparison. Another exception type is not caught here and ends the
// test as a failure.
QString falhaDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    }
    return u"(sem falha)"_s;
}

// Encodes a small picture in memory and returns the raw file bytes, not base64; callers add
// toBase64() where the code under test expects it. The format name is the one Qt's image writers
// use, such as "PNG", "JPG" or "BMP".
QByteArray imagem(const char* formato, int largura = 32, int altura = 24) {
    QImage i(largura, altura, QImage::Format_RGB32);
    // A QImage built from a size alone holds uninitialised pixels, so it is filled before being
    // encoded.
    i.fill(Qt::darkCyan);
    QByteArray bytes;
    // The buffer writes straight into bytes through the pointer, so bytes has to outlive it;
    // declaring it first guarantees that.
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    i.save(&b, formato);
    return bytes;
}

// Builds one history entry. Images are given as pairs of base64 data and declared type, and the
// list is moved into the message.
OutMessage mensagem(const QString& papel, const QString& texto, QList<ImagemB64> imagens = {}) {
    OutMessage m;
    m.role = papel;
    m.content = texto;
    m.imagens = std::move(imagens);
    return m;
}

// The edit-regime tool list that claude receives as a single comma-joined value. The first five
// entries are file tools and the other nine are pre-approved command patterns. Order and commas
// matter, since the tests compare the whole text; with the commands door closed the expected list
// is just the first five.
const QString kSufixoDeEdicao =
    u"Read,Glob,Grep,Edit,Write,Bash(git diff:*),Bash(npm test:*),Bash(npm run test:*),Bash(flutter test:*),"
    u"Bash(flutter analyze:*),Bash(dart test:*),Bash(pytest:*),Bash(cargo test:*),Bash(go test:*)"_s;

} // namespace

TEST(RuntimeLinhaDeComando, CodexItemForItem) {
    // This prefix is shared by the expectations below. Each one then compares the entire list, so
    // an extra, missing or reordered flag fails the test.
    const QStringList inicio{u"exec"_s, u"--json"_s, u"--ephemeral"_s, u"--skip-git-repo-check"_s};
    // Full access is on but code mode is off, and the sandbox is still read-only: the full switch
    // counts only together with code mode.
    EXPECT_EQ(linha(u"codex"_s, false, true, false),
              (inicio + QStringList{u"--sandbox"_s, u"read-only"_s, u"-C"_s, u"/proj"_s, u"-"_s}));
    // Approving edits keeps the sandbox read-only even in code mode, because writes then have to
    // go through the bridge. The approval policy is "never", so the client itself does not stop to
    // ask.
    EXPECT_EQ(linha(u"codex"_s, true, false, true),
              (inicio + QStringList{u"--sandbox"_s, u"read-only"_s, u"-c"_s, u"approval_policy=\"never\""_s,
                                    u"-C"_s, u"/proj"_s, u"-"_s}));
    EXPECT_EQ(linha(u"codex"_s, true, false, false),
              (inicio + QStringList{u"--sandbox"_s, u"workspace-write"_s, u"-C"_s, u"/proj"_s, u"-"_s}));
    // The commands door closed: a writable sandbox runs no command.
    EXPECT_EQ(linha(u"codex"_s, true, false, false, {}, {}, {}, {}, u"auto"_s, false),
              (inicio + QStringList{u"--sandbox"_s, u"workspace-write"_s, u"-c"_s,
                                    u"features.shell_tool=false"_s, u"-C"_s, u"/proj"_s, u"-"_s}));
    // The first field names the server and becomes part of each configuration key; the second is
    // its address.
    const QList<ServidorPonteRuntime> ponte{
        {u"lumora_lumora_arquivos"_s, u"http://127.0.0.1:5/abc/lumora_arquivos"_s}};
    // The full-access case with every optional part filled in. The model "  gpt-5.5 " arrives
    // trimmed, "high" becomes a reasoning override where "auto" added none, and one server yields
    // four "-c" pairs. The token is passed as the name of an environment variable, so its value
    // does not appear on the command line. The closing "-" makes the client read the prompt from
    // standard input.
    EXPECT_EQ(
        linha(u"codex"_s, true, true, false, u"  gpt-5.5 "_s, {u"/t/imagem-1.png"_s}, ponte, {}, u"high"_s),
        (inicio +
         QStringList{
             u"--dangerously-bypass-approvals-and-sandbox"_s, u"-C"_s, u"/proj"_s, u"--model"_s, u"gpt-5.5"_s,
             u"-c"_s, u"model_reasoning_effort=high"_s, u"--image=/t/imagem-1.png"_s, u"-c"_s,
             u"mcp_servers.lumora_lumora_arquivos.url=\"http://127.0.0.1:5/abc/lumora_arquivos\""_s, u"-c"_s,
             u"mcp_servers.lumora_lumora_arquivos.bearer_token_env_var=\"LUMORA_PONTE_MCP_TOKEN\""_s, u"-c"_s,
             u"mcp_servers.lumora_lumora_arquivos.default_tools_approval_mode=\"approve\""_s, u"-c"_s,
             u"mcp_servers.lumora_lumora_arquivos.tool_timeout_sec=900"_s, u"-"_s}));
}

TEST(RuntimeLinhaDeComando, ClaudeRegimesAndBridgeServers) {
    // The prefix ends in --permission-mode on purpose: the first item each expectation adds is
    // that flag's value, which is how the regime shows.
    const QStringList entrada{
        u"-p"_s,          u"--input-format"_s, u"stream-json"_s,      u"--output-format"_s,
        u"stream-json"_s, u"--verbose"_s,      u"--permission-mode"_s};
    // Thinking "off" is translated to the lowest effort, "low", rather than being left out. The
    // "auto" used by the other cases adds no --effort at all.
    EXPECT_EQ(
        linha(u"claude"_s, true, true, false, u"opus"_s, {}, {}, {}, u"off"_s),
        (entrada + QStringList{u"bypassPermissions"_s, u"--model"_s, u"opus"_s, u"--effort"_s, u"low"_s}));
    // Two servers, so that the test sees how their names are joined: each becomes "mcp__" plus the
    // name, after a comma.
    const QList<ServidorPonteRuntime> dois{{u"lumora_a"_s, u"http://127.0.0.1:1/p/a"_s},
                                           {u"lumora_b"_s, u"http://127.0.0.1:1/p/b"_s}};
    const QStringList edicao = linha(u"claude"_s, true, false, false, {}, {}, dois, u"/t/mcp.json"_s);
    // The native tools and the bridge servers share one value: the fixed list followed by
    // ",mcp__lumora_a,mcp__lumora_b". The bridge addresses stay off the command line; only the
    // path of the configuration file is given.
    EXPECT_EQ(edicao, (entrada + QStringList{u"acceptEdits"_s, u"--allowedTools"_s,
                                             kSufixoDeEdicao + u",mcp__lumora_a,mcp__lumora_b"_s,
                                             u"--mcp-config"_s, u"/t/mcp.json"_s}));
    // Guards the merge of native and bridge permissions into one flag, which a second
    // --allowedTools for the servers would undo.
    EXPECT_EQ(edicao.count(u"--allowedTools"_s), 1);
    // The commands door closed: no pre-approved command, and Bash itself refused.
    EXPECT_EQ(linha(u"claude"_s, true, false, false, {}, {}, dois, u"/t/mcp.json"_s, u"auto"_s, false),
              (entrada + QStringList{u"acceptEdits"_s, u"--disallowedTools"_s, u"Bash"_s, u"--allowedTools"_s,
                                     u"Read,Glob,Grep,Edit,Write,mcp__lumora_a,mcp__lumora_b"_s,
                                     u"--mcp-config"_s, u"/t/mcp.json"_s}));
    // Without a configuration path the bridge is not named.
    EXPECT_FALSE(linha(u"claude"_s, true, false, false, {}, {}, dois, {}).contains(u"--mcp-config"_s));
    // Approve edits: read-only natives, only the bridge allowed.
    EXPECT_EQ(linha(u"claude"_s, true, false, true, u"AUTO"_s, {u"1"_s}, dois, u"/t/mcp.json"_s),
              (entrada + QStringList{u"default"_s, u"--disallowedTools"_s, u"Edit,Write,NotebookEdit,Bash"_s,
                                     u"--tools"_s, u"Read,Glob,Grep"_s, u"--allowedTools"_s,
                                     u"mcp__lumora_a,mcp__lumora_b"_s, u"--mcp-config"_s, u"/t/mcp.json"_s}));
    // Read-only without a bridge allows nothing beyond the defaults.
    EXPECT_FALSE(linha(u"claude"_s, false, true, false).contains(u"--allowedTools"_s));
}

TEST(RuntimeLinhaDeComando, TheOtherClientsAndTheModelArgument) {
    // The image paths are relative, as they are for a folder created inside the project, and reach
    // gemini as "@" references in the prompt argument.
    const QStringList duas{u".lumora-anexos-x/imagem-1.png"_s, u".lumora-anexos-x/imagem-2.jpg"_s};
    // The short instruction passed with -p. The conversation itself goes through standard input,
    // which is why the text speaks of the conversation above.
    const QString naEntrada = u"Responda à última mensagem da conversa acima."_s;
    EXPECT_EQ(
        linha(u"gemini"_s, true, false, false, {}, duas),
        (QStringList{
            u"-p"_s, naEntrada + u"\n\n@.lumora-anexos-x/imagem-1.png\n@.lumora-anexos-x/imagem-2.jpg"_s,
            u"--output-format"_s, u"stream-json"_s, u"--approval-mode"_s, u"auto_edit"_s, u"--sandbox"_s}));
    // The first four items are -p, its text, --output-format and stream-json, so mid(4) leaves
    // only the regime flags. Comparing that remainder whole also proves that full access carries
    // no --sandbox, unlike the edit regime above.
    EXPECT_EQ(linha(u"gemini"_s, true, true, false).mid(4), (QStringList{u"--approval-mode"_s, u"yolo"_s}));
    EXPECT_EQ(linha(u"gemini"_s, false, true, false).mid(4),
              (QStringList{u"--approval-mode"_s, u"default"_s}));
    // copilot gets its conversation from a file, so its prompt argument only points to it. The
    // folder given to --add-dir, "/t", is the parent of "/t/pedido.md"; without it the client
    // would be asked to read a file outside the folders it was given.
    const QStringList copilot = linha(u"copilot"_s, true, false, false, u"x"_s, {u"/t/a.png"_s});
    EXPECT_EQ(
        copilot.mid(0, 8),
        (QStringList{u"-p"_s, runtime_oficial::textoDoPedidoEmArquivo(u"/t/pedido.md"_s), u"--no-ask-user"_s,
                     u"--output-format=json"_s, u"--add-dir"_s, u"/t"_s, u"--attachment"_s, u"/t/a.png"_s}));
    EXPECT_TRUE(copilot.at(1).contains(u"/t/pedido.md"_s));
    // Unlike claude, which takes one joined list, copilot gets a separate --allow-tool for each
    // permission, so the flag is counted. The next check pins the end of that run and shows that
    // the model follows it.
    EXPECT_EQ(copilot.count(u"--allow-tool"_s), 14);
    EXPECT_EQ(copilot.mid(copilot.size() - 4),
              (QStringList{u"--allow-tool"_s, u"shell(go test:*)"_s, u"--model"_s, u"x"_s}));
    EXPECT_EQ(linha(u"copilot"_s, true, true, false).last(), u"--allow-all"_s);
    const QStringList qwen{u"-p"_s, naEntrada, u"--output-format"_s, u"stream-json"_s,
                           u"--include-partial-messages"_s};
    // The three ids are variants of one client and must give identical arguments; the id is
    // printed on failure because the loop hides which one broke. Full access replaces
    // --approval-mode with --yolo instead of adding to it.
    for (const QString id : {u"qwen"_s, u"qwen-zai"_s, u"qwen-deepseek"_s}) {
        EXPECT_EQ(linha(id, false, true, false), (qwen + QStringList{u"--approval-mode"_s, u"default"_s}))
            << id.toStdString();
        EXPECT_EQ(linha(id, true, true, false), (qwen + QStringList{u"--yolo"_s}));
        EXPECT_EQ(linha(id, true, false, false), (qwen + QStringList{u"--approval-mode"_s, u"auto_edit"_s}));
    }
    // muse states its read-only regime as two refusals, one for writing and one for the shell, and
    // takes the prompt from standard input through the final "-".
    EXPECT_EQ(linha(u"muse"_s, false, false, false, u"m1"_s, {u"/t/i.png"_s}),
              (QStringList{u"exec"_s, u"--json"_s, u"--no-session-log"_s, u"--workspace"_s, u"/proj"_s,
                           u"--disable-write"_s, u"--disable-shell"_s, u"--model"_s, u"m1"_s,
                           u"--image=/t/i.png"_s, u"-"_s}));
    // "auto" in either case, blanks and a null text all mean that the client picks its own model,
    // so no --model may appear; passing the word on would ask for a model with that name.
    for (const QString modelo : {u"AUTO"_s, u"auto"_s, u"   "_s, QString()})
        EXPECT_FALSE(linha(u"codex"_s, false, false, false, modelo).contains(u"--model"_s))
            << modelo.toStdString();
    EXPECT_EQ(falhaDe([] { linha(u"cursor"_s, false, false, false); }),
              u"Runtime oficial desconhecido: cursor"_s);
    // The id is compared exactly.
    EXPECT_EQ(falhaDe([] { linha(u"Codex"_s, false, false, false); }),
              u"Runtime oficial desconhecido: Codex"_s);
}

// What each client's flags allow, per regime and commands door: the items that open or close
// a door, found on the command line.
TEST(RuntimeLinhaDeComando, EveryClientsFlagsPerRegimeAndCommandsDoor) {
    // One row of the table: the switches, then the items that must be on the command line and
    // those that must not. Approve edits is not a column, since the loop passes it as false for
    // every row.
    struct Caso {
        const char16_t* id;
        bool codigo, completo, comandos;
        QStringList presentes;
        QStringList ausentes;
    };
    // The same command in the two spellings used, claude's "Bash(...)" and copilot's "shell(...)",
    // so one list of forbidden items serves both clients.
    const QStringList testes{u"Bash(npm test:*)"_s, u"shell(npm test:*)"_s};
    const QList<Caso> casos{
        // Chat mode: every client only reads, whatever the policy.
        {u"claude", false, true, true, {u"default"_s, u"Edit,Write,NotebookEdit,Bash"_s}, {u"acceptEdits"_s}},
        {u"codex", false, true, true, {u"read-only"_s}, {u"workspace-write"_s}},
        {u"gemini", false, true, true, {u"default"_s}, {u"yolo"_s, u"auto_edit"_s}},
        {u"copilot",
         false,
         true,
         true,
         {u"--deny-tool"_s, u"write"_s, u"shell"_s},
         {u"--allow-all"_s, u"--allow-tool"_s}},
        {u"qwen", false, true, true, {u"default"_s}, {u"--yolo"_s, u"auto_edit"_s}},
        {u"muse",
         false,
         true,
         true,
         {u"--disable-write"_s, u"--disable-shell"_s},
         {u"--yolo"_s, u"--disable-approval"_s}},
        // Code mode, commands closed: nothing a test script could run.
        {u"claude", true, false, false, {u"acceptEdits"_s, u"Bash"_s}, testes},
        {u"copilot", true, false, false, {u"--deny-tool"_s, u"shell"_s}, testes},
        {u"codex", true, false, false, {u"features.shell_tool=false"_s}, {}},
        {u"muse", true, false, false, {u"--disable-approval"_s, u"--disable-shell"_s}, {}},
        // Code mode with the commands door open: the pre-approved list.
        {u"claude", true, false, true, {u"acceptEdits"_s}, {u"Bash"_s}},
        {u"copilot", true, false, true, {u"shell(npm test:*)"_s}, {u"--deny-tool"_s}},
        {u"muse", true, false, true, {u"--disable-approval"_s}, {u"--disable-shell"_s}},
        // Full access opens everything, the commands door's level notwithstanding.
        {u"claude", true, true, false, {u"bypassPermissions"_s}, {u"Bash"_s}},
        {u"codex",
         true,
         true,
         false,
         {u"--dangerously-bypass-approvals-and-sandbox"_s},
         {u"features.shell_tool=false"_s}},
    };
    for (const Caso& c : casos) {
        const QString id = QString::fromUtf16(c.id);
        // The model, images, servers and configuration path stay empty, so what remains depends on
        // the client, the switches and the commands door.
        const QStringList l = linha(id, c.codigo, c.completo, false, {}, {}, {}, {}, u"auto"_s, c.comandos);
        // The joined text exists for the patterns that claude packs into one comma-separated item,
        // where a search for a whole item would not find them.
        const QString todos = l.join(u'\n');
        // A required item must be a whole argument. With commands closed, claude's "Bash" is
        // therefore found as the value of --disallowedTools, not as part of a longer text.
        for (const QString& p : c.presentes)
            EXPECT_TRUE(l.contains(p)) << id.toStdString() << " lacks " << p.toStdString();
        // Plain words are compared as whole items, and only patterns with "(" are also searched
        // inside the joined text. With claude's commands open, "Bash" must be absent as an item
        // although "Bash(npm test:*)" is present inside the list; a plain substring search would
        // wrongly fail that row. For "Bash(npm test:*)" itself the substring search is needed, or
        // a leftover entry would go unnoticed.
        for (const QString& a : c.ausentes)
            EXPECT_FALSE(l.contains(a) || (a.contains(u'(') && todos.contains(a)))
                << id.toStdString() << " has " << a.toStdString();
    }
}

// Checks that the wording shown to the person agrees with the flags tested above. A change to a
// client's permissions has to be made in both places, and in runtimeRodaComandos as well.
TEST(RuntimeLinhaDeComando, TheRightsInWordsSayWhatTheFlagsAllow) {
    using runtime_oficial::RegimeDoRuntime;
    // A row gives the regime and the commands door, the fragments the description must contain,
    // and whether commands can run. The fragments do not have to cover the whole text, so other
    // sentences may be added freely.
    struct Caso {
        const char16_t* id;
        RegimeDoRuntime regime;
        bool comandos;
        QStringList trechos;
        bool rodaComandos;
    };
    // The door matters only in the edit regime, and not for every client there: gemini and
    // qwen-zai run no commands even with it open. Reading runs none with the door open, and full
    // access runs them with the door closed.
    const QList<Caso> casos{
        {u"claude",
         RegimeDoRuntime::edicao,
         true,
         {u"editar e criar arquivos em /proj"_s,
          u"rodar sem perguntar: git diff, npm test, npm run test, flutter test, flutter analyze, dart test, "
          u"pytest, "
          u"cargo test, go test"_s,
          u"os testes rodam o que os scripts do projeto mandarem"_s},
         true},
        {u"copilot",
         RegimeDoRuntime::edicao,
         true,
         {u"rodar sem perguntar: git diff, npm test, flutter test, flutter analyze, dart test, pytest, cargo "
          u"test, "
          u"go test"_s},
         true},
        {u"claude",
         RegimeDoRuntime::edicao,
         false,
         {u"editar e criar arquivos em /proj"_s, u"sem rodar comandos"_s},
         false},
        {u"codex",
         RegimeDoRuntime::edicao,
         true,
         {u"na proteção do próprio cliente: ele só grava em /proj"_s},
         true},
        {u"gemini", RegimeDoRuntime::edicao, true, {u"sem rodar comandos"_s}, false},
        {u"qwen-zai", RegimeDoRuntime::edicao, true, {u"sem rodar comandos"_s}, false},
        {u"muse", RegimeDoRuntime::edicao, true, {u"rodar qualquer comando em /proj sem perguntar"_s}, true},
        {u"claude", RegimeDoRuntime::leitura, true, {u"ler os arquivos de /proj"_s}, false},
        {u"claude",
         RegimeDoRuntime::total,
         false,
         {u"rodar qualquer comando neste computador sem perguntar"_s},
         true},
    };
    for (const Caso& c : casos) {
        const QString id = QString::fromUtf16(c.id);
        // The description comes as a list of phrases. Joining them with line breaks lets a
        // fragment be looked for in any of them without fixing their order.
        const QString texto =
            runtime_oficial::direitosDoRuntime(id, c.regime, u"/proj"_s, c.comandos).join(u'\n');
        for (const QString& t : c.trechos)
            EXPECT_TRUE(texto.contains(t)) << id.toStdString() << ": " << texto.toStdString();
        // The yes-or-no answer is checked with the same inputs as the words, so the two cannot
        // drift apart unnoticed.
        EXPECT_EQ(runtime_oficial::runtimeRodaComandos(id, c.regime, c.comandos), c.rodaComandos)
            << id.toStdString();
    }
}

TEST(RuntimeLinhaDeComando, ThePlanCommandLineAndItsBridgeAddress) {
    using runtime_oficial::urlPontePlanoValidaParaTeste;
    EXPECT_TRUE(urlPontePlanoValidaParaTeste(u"http://127.0.0.1:4100/abc/lumora_plano"_s));
    for (const QString ruim :
         {u"http://localhost:4100/x"_s, u"https://127.0.0.1:4100/x"_s, u"http://127.0.0.1/x"_s,
          u"http://ana@127.0.0.1:4100/x"_s, u"http://127.0.0.1:4100/x?a=1"_s, u"http://127.0.0.1:4100/x#f"_s,
          u"http://127.0.0.1:0/x"_s, u"http://127.0.0.2:4100/x"_s})
        EXPECT_FALSE(urlPontePlanoValidaParaTeste(ruim)) << ruim.toStdString();
    auto plano = [](const QString& id, const QString& modelo, const QList<ServidorPonteRuntime>& s,
                    const QString& isolada) {
        // Plan mode is requested with code mode and full access both on, to show that it overrides
        // them. The request file, images and configuration path are empty, and the commands door
        // is left at its default.
        return runtime_oficial::argumentosDeExecucaoRuntimeOficial(id, {}, u"/proj"_s, modelo, u"auto"_s, {},
                                                                   s, {}, true, true, false, true, isolada);
    };
    EXPECT_EQ(falhaDe([&] { plano(u"gemini"_s, u"m"_s, {}, u"/iso"_s); }),
              u"Este cliente oficial ainda não oferece investigação com isolamento de leitura verificável no "
              u"Lumora. "
              u"Escolha outro provedor para criar o plano; a execução só começa após sua aprovação."_s);
    EXPECT_EQ(falhaDe([&] {
                  plano(u"codex"_s, u"m"_s, {{u"outro"_s, u"http://127.0.0.1:1/p/x"_s}}, u"/iso"_s);
              }),
              u"O modo Plano deste cliente precisa da ponte interna de leitura do Lumora."_s);
    // "auto" is refused for codex in Plan mode, although a normal turn accepts it and just omits
    // --model. The claude case further down does accept "auto".
    EXPECT_EQ(falhaDe([&] { plano(u"codex"_s, u"auto"_s, {}, u"/iso"_s); }),
              u"Escolha um modelo específico antes de iniciar o Plano."_s);
    // No server is passed here and in the case above, yet the messages are about the folder and
    // the model, so an empty server list is not what gets reported.
    EXPECT_EQ(falhaDe([&] { plano(u"codex"_s, u"m"_s, {}, {}); }),
              u"O modo Plano exige uma configuração temporária isolada."_s);
    const QStringList codex =
        plano(u"codex"_s, u"m"_s, {{u"lumora_plano"_s, u"http://127.0.0.1:9/p/lumora_plano"_s}}, u"/iso"_s);
    // The client is started in the isolated folder with the user's own configuration ignored. The
    // sandbox stays read-only in spite of the full access passed in by the lambda.
    EXPECT_EQ(codex.mid(0, 9),
              (QStringList{u"exec"_s, u"--json"_s, u"--ephemeral"_s, u"--skip-git-repo-check"_s,
                           u"--ignore-user-config"_s, u"--sandbox"_s, u"read-only"_s, u"-C"_s, u"/iso"_s}));
    // Counts every configuration override, 34 in total, so one that is added or dropped must be
    // accounted for here.
    EXPECT_EQ(codex.count(u"-c"_s), 29 + 5);
    // The project path must not leak into the arguments: in Plan mode the project is reached
    // through the bridge, not from the client's working folder.
    EXPECT_FALSE(codex.contains(u"/proj"_s));
    EXPECT_EQ(codex.mid(codex.size() - 3), (QStringList{u"--model"_s, u"m"_s, u"-"_s}));
    // With no server the bridge configuration is still written out, as an empty set given inline,
    // and neither a specific model nor an isolated folder is demanded.
    const QStringList claude = plano(u"claude"_s, u"auto"_s, {}, {});
    EXPECT_EQ(claude.mid(claude.indexOf(u"--mcp-config"_s), 3),
              (QStringList{u"--mcp-config"_s, u"{\"mcpServers\":{}}"_s, u"--no-session-persistence"_s}));
    // The empty value after --tools leaves the native tools with no entry, and the four bridge
    // tools are named one by one below. If the flag were missing, indexOf would give -1 and item 0
    // would be compared, which fails the check without reading out of range.
    EXPECT_EQ(claude.at(claude.indexOf(u"--tools"_s) + 1), QString());
    EXPECT_EQ(claude.at(claude.indexOf(u"--allowedTools"_s) + 1),
              u"mcp__lumora_plano__ler_arquivo,mcp__lumora_plano__listar_pasta,mcp__lumora_plano__encontrar_"
              u"arquivos,"
              u"mcp__lumora_plano__buscar_arquivos"_s);
}

TEST(RuntimeLinhaDeComando, StandardInputIsTheExactJsonLineForClaudeWithImages) {
    // The text holds an accent, quotes and a line break, the characters that JSON encoding could
    // alter. The break must come out escaped, because the client reads one message per line.
    const QList<ImagemB64> imagens{{"iVBORw0KGgo=", u"image/png"_s}, {"/9j/4AAQ", u"image/jpeg"_s}};
    const auto entrada =
        runtime_oficial::entradaDoRuntimeOficial(imagens, u"Olá \"mundo\"\nlinha"_s, u"claude"_s);
    ASSERT_TRUE(entrada);
    // The expected text is built key by key in the order wanted on the line, since the comparison
    // is of bytes and not of parsed values. The text part comes first and the images follow in the
    // order they were given.
    Json esperado = Json::object();
    esperado["type"] = "user";
    esperado["message"] = Json::object();
    esperado["message"]["role"] = "user";
    esperado["message"]["content"] = Json::array();
    esperado["message"]["content"].push_back(Json{{"type", "text"}, {"text", "Olá \"mundo\"\nlinha"}});
    for (const auto& [dados, tipo] :
         {std::pair{"iVBORw0KGgo=", "image/png"}, std::pair{"/9j/4AAQ", "image/jpeg"}}) {
        Json fonte = Json::object();
        fonte["type"] = "base64";
        fonte["media_type"] = tipo;
        fonte["data"] = dados;
        esperado["message"]["content"].push_back(Json{{"type", "image"}, {"source", fonte}});
    }
    // The dump is compact and leaves accents unescaped; the single real line break is the one
    // added at the end.
    EXPECT_EQ(entrada->toStdString(), esperado.dump(-1, ' ', false) + "\n");
    // Repeats the start as a literal. Both sides of the comparison above come from a Json dump, so
    // a change in how it orders keys could pass there, but not here.
    EXPECT_TRUE(entrada->startsWith(
        u"{\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":[{\"type\":\"text\""_s));
    // Without images claude still takes the conversation on standard input, as one line.
    EXPECT_EQ(
        runtime_oficial::entradaDoRuntimeOficial({}, u"p"_s, u"claude"_s),
        u"{\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":[{\"type\":\"text\",\"text\":\"p\"}]}}\n"_s);
    // These clients receive the prompt unchanged even when there are images, which reach them as
    // files named on the command line.
    for (const QString id : {u"codex"_s, u"gemini"_s, u"qwen"_s, u"muse"_s})
        EXPECT_EQ(runtime_oficial::entradaDoRuntimeOficial(imagens, u"p"_s, id), u"p"_s) << id.toStdString();
    // copilot reads it from its private file.
    EXPECT_EQ(runtime_oficial::entradaDoRuntimeOficial(imagens, u"p"_s, u"copilot"_s), std::nullopt);
}

TEST(RuntimePrompt, TheConversationFlattenedWithItsImageNotes) {
    // The five messages cover text to trim, plain text, text with images, blanks alone and an
    // empty text that has notes. Message 3 has neither text nor note and disappears from the
    // result, while message 4 is kept for its notes alone.
    const QList<OutMessage> historico{mensagem(u"user"_s, u"  primeira pergunta \n"_s),
                                      mensagem(u"assistant"_s, u"resposta"_s), mensagem(u"user"_s, u"veja"_s),
                                      mensagem(u"user"_s, u"   "_s), mensagem(u"user"_s, QString())};
    // Both maps are keyed by position in the original history. Key 4 still means the last message
    // although message 3 is dropped, so the positions must not be recounted after blanks are
    // removed.
    const QMap<int, int> naoEnviadas{{0, 2}, {4, 1}};
    const QMap<int, QStringList> rotulos{{2, {u"Imagem 1"_s, u"Imagem 2"_s}}, {4, {u"Imagem 3"_s}}};
    // Message text is trimmed but the system text keeps its leading spaces. When a message has
    // both notes, the one for images sent comes first. Wording follows the count: two labels give
    // "imagens anexadas", one gives "imagem anexada".
    EXPECT_EQ(
        RuntimeOficialTransport::promptParaTeste(historico, u"  Seja breve."_s, naoEnviadas, rotulos),
        u"[INSTRUÇÃO DO LUMORA]\n  Seja breve.\n\n"
        u"[USER]\nprimeira pergunta\n[2 imagens anexadas nesta mensagem não foram reenviadas agora; se "
        u"precisar "
        u"dela, peça para a pessoa mandar de novo]\n\n"
        u"[ASSISTANT]\nresposta\n\n"
        u"[USER]\nveja\n[imagens anexadas nesta mensagem: Imagem 1, Imagem 2 — enviadas junto com este "
        u"pedido, "
        u"na mesma ordem]\n\n"
        u"[USER]\n[imagem anexada nesta mensagem: Imagem 3 — enviada junto com este pedido, na mesma ordem]\n"
        u"[1 imagem anexada nesta mensagem não foi reenviada agora; se precisar dela, peça para a pessoa "
        u"mandar "
        u"de novo]"_s);
    // A blank system text adds no section.
    EXPECT_EQ(RuntimeOficialTransport::promptParaTeste({mensagem(u"user"_s, u"oi"_s)}, u" \n "_s, {}, {}),
              u"[USER]\noi"_s);
    // An absent system text gives the same prompt as a blank one.
    EXPECT_EQ(RuntimeOficialTransport::promptParaTeste({mensagem(u"user"_s, u"oi"_s)}, std::nullopt, {}, {}),
              u"[USER]\noi"_s);
    // A client that takes no image: every image counted, the message holds only the note.
    const QList<OutMessage> soImagens{
        mensagem(u"user"_s, QString(), {{"aaaa", u"image/png"_s}, {"bbbb", u"image/png"_s}})};
    // The counting helper feeds the map of images not sent, which is how a turn without image
    // support still tells the model that something was attached.
    EXPECT_EQ(RuntimeOficialTransport::promptParaTeste(
                  soImagens, std::nullopt, RuntimeOficialTransport::contarImagensParaTeste(soImagens), {}),
              u"[USER]\n[2 imagens anexadas nesta mensagem não foram reenviadas agora; se precisar dela, "
              u"peça para a "
              u"pessoa mandar de novo]"_s);
    // A message without images gets no entry at all, rather than an entry of zero.
    EXPECT_EQ(RuntimeOficialTransport::contarImagensParaTeste({mensagem(u"user"_s, u"x"_s)}),
              (QMap<int, int>{}));
}

TEST(RuntimePrompt, ApproveEditsAddsTheWritingRuleToTheSystemText) {
    ChatOptions o;
    // With the default options an absent system text stays absent and does not become an empty
    // one.
    EXPECT_EQ(RuntimeOficialTransport::systemComAprovacaoParaTeste(std::nullopt, o), std::nullopt);
    o.modoCodigo = true;
    EXPECT_EQ(RuntimeOficialTransport::systemComAprovacaoParaTeste(u"S"_s, o), u"S"_s);
    // The rule needs both switches; code mode alone, checked just above, leaves the text as it
    // was.
    o.aprovarAntesDeGravar = true;
    const QString regra =
        u"\n\nAs ferramentas nativas estão em somente leitura. Para qualquer gravação, edição ou remoção, "
        u"use as "
        u"ferramentas do servidor lumora_lumora_arquivos. O aplicativo pede a aprovação e salva o checkpoint "
        u"antes de "
        u"gravar. Não tente escrever por shell ou contornar esta política. Leia o arquivo novamente após a aprovação."_s;
    EXPECT_EQ(RuntimeOficialTransport::systemComAprovacaoParaTeste(u"S"_s, o), u"S"_s + regra);
    // With no system text the rule stands alone and keeps its two leading line breaks.
    EXPECT_EQ(RuntimeOficialTransport::systemComAprovacaoParaTeste(std::nullopt, o), regra);
}

TEST(RuntimeImagens, TheEightMostRecentAcceptedImagesAreSent) {
    // One encoded picture is reused for every slot, since the selection depends on position and
    // type and repeated content must not be merged.
    const QByteArray png = imagem("PNG").toBase64();
    QList<OutMessage> historico;
    // Ten accepted images over five messages, then one that cannot be sent.
    for (int i = 0; i < 5; ++i)
        historico << mensagem(u"user"_s, u"m"_s, {{png, u"image/png"_s}, {png, u"image/png"_s}});
    // Neither image here can be used: one has an accepted type but no data, the other a type that
    // needs decoding and data that is not a picture. They are the most recent, so this also shows
    // that refused images take no place among the eight.
    historico << mensagem(u"user"_s, u"vazia"_s, {{QByteArray(), u"image/png"_s}, {"@@@@", u"image/bmp"_s}});
    const ImagensDoTurnoRuntime r = runtime_oficial::imagensDoTurnoRuntimeOficial(historico);
    // Two different reasons end in the same map. Ten usable images minus the limit of eight leaves
    // out the two oldest, both in message 0, and the two unusable ones are counted under message
    // 5.
    EXPECT_EQ(r.naoEnviadas, (QMap<int, int>{{0, 2}, {5, 2}}));
    // Stops the test here if the count is wrong, because the lines below index the list.
    ASSERT_EQ(r.enviadas.size(), 8);
    // Selection favours the newest images, but numbering runs from oldest to newest among those
    // sent: message 1 holds images 1 and 2, message 4 holds 7 and 8.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(r.enviadas[i].rotulo, u"Imagem "_s + QString::number(i + 1));
    // A message whose images were all left out has no label entry, so the prompt shows only the
    // note about images not sent.
    EXPECT_FALSE(r.rotulos.contains(0));
    EXPECT_EQ(r.rotulos.value(1), (QStringList{u"Imagem 1"_s, u"Imagem 2"_s}));
    EXPECT_EQ(r.rotulos.value(4), (QStringList{u"Imagem 7"_s, u"Imagem 8"_s}));
    // The accepted types are passed as they are, bytes untouched.
    EXPECT_EQ(r.enviadas[0].b64, png);
}

TEST(RuntimeImagens, OtherTypesBecomeJpegAndUndecodableOnesAreLeftOut) {
    const QByteArray bmp = imagem("BMP", 40, 30).toBase64();
    const auto aceita = runtime_oficial::imagemAceitaParaTeste(u"image/bmp"_s, bmp);
    ASSERT_TRUE(aceita);
    EXPECT_EQ(aceita->mime, u"image/jpeg"_s);
    // Checks the bytes and not just the declared type: a JPEG file starts with FF D8 FF.
    EXPECT_TRUE(QByteArray::fromBase64(aceita->b64).startsWith("\xFF\xD8\xFF"));
    const QByteArray jpeg = imagem("JPG").toBase64();
    // An image already in an accepted type must come back identical; encoding it again would lose
    // quality and change the bytes.
    EXPECT_EQ(runtime_oficial::imagemAceitaParaTeste(u"image/jpeg"_s, jpeg)->b64, jpeg);
    // A declared type is trusted only for the four the clients take; anything else is decoded.
    EXPECT_EQ(runtime_oficial::imagemAceitaParaTeste(u"image/bmp"_s, QByteArray("não é imagem").toBase64()),
              std::nullopt);
    EXPECT_EQ(runtime_oficial::imagemAceitaParaTeste(u"image/tiff"_s, "%%%não-base64%%%"), std::nullopt);
    // An accepted type is not enough by itself: empty data is refused before it can become an
    // empty image file.
    EXPECT_EQ(runtime_oficial::imagemAceitaParaTeste(u"image/png"_s, QByteArray()), std::nullopt);
    EXPECT_EQ(runtime_oficial::extensaoDeImagemRuntimeOficial(u"image/webp"_s), u"webp"_s);
    EXPECT_EQ(runtime_oficial::extensaoDeImagemRuntimeOficial(u"image/gif"_s), u"gif"_s);
    // Types without an extension of their own fall to "jpg", which agrees with the conversion of
    // such images to JPEG.
    EXPECT_EQ(runtime_oficial::extensaoDeImagemRuntimeOficial(u"image/bmp"_s), u"jpg"_s);
}

TEST(RuntimeImagens, FilesAreWrittenWhereEachClientReadsThem) {
    QTemporaryDir projeto;
    const QByteArray png = imagem("PNG");
    const QByteArray jpeg = imagem("JPG");
    const QList<ImagemEnviadaRuntime> enviadas{{png.toBase64(), u"image/png"_s, u"Imagem 1"_s},
                                               {jpeg.toBase64(), u"image/jpeg"_s, u"Imagem 2"_s}};
    // gemini's images go into a new folder inside the project, and the paths returned are relative
    // to the project, ready for the "@" references in its prompt.
    const auto gemini =
        aguardar(RuntimeOficialTransport::gravarImagensParaTeste(u"gemini"_s, enviadas, projeto.path()));
    ASSERT_EQ(gemini.pastas.size(), 1);
    // Only the last part of the path is kept, because the name carries the creation time that is
    // decoded below.
    const QString pasta = QFileInfo(gemini.pastas[0]).fileName();
    EXPECT_TRUE(QRegularExpression(u"^\\.lumora-anexos-[0-9a-z]+$"_s).match(pasta).hasMatch())
        << pasta.toStdString();
    EXPECT_EQ(QFileInfo(gemini.pastas[0]).path(), projeto.path());
    EXPECT_EQ(gemini.caminhos, (QStringList{pasta + u"/imagem-1.png"_s, pasta + u"/imagem-2.jpg"_s}));
    // Resolves the relative path against the project, then checks that the file holds the decoded
    // image and not its base64 text.
    QFile lido(projeto.filePath(gemini.caminhos[1]));
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), jpeg);
    EXPECT_EQ(gemini.normalizadas.size(), 2);
    // The time in base 36 says when the folder was made.
    const qint64 micros = pasta.mid(15).toLongLong(nullptr, 36);
    EXPECT_NEAR(double(micros) / 1e6, double(QDateTime::currentSecsSinceEpoch()), 60.0);

    // codex takes absolute paths, with the files in a folder of a different name, so nothing
    // depends on where the client is started.
    const auto codex =
        aguardar(RuntimeOficialTransport::gravarImagensParaTeste(u"codex"_s, enviadas, projeto.path()));
    ASSERT_EQ(codex.pastas.size(), 1);
    EXPECT_TRUE(QFileInfo(codex.pastas[0]).fileName().startsWith(u"lumora-runtime-anexos-"_s));
    EXPECT_EQ(codex.caminhos,
              (QStringList{codex.pastas[0] + u"/imagem-1.png"_s, codex.pastas[0] + u"/imagem-2.jpg"_s}));
    // Neither the group nor other users may read the images. Masking leaves the owner's bits out
    // of the comparison.
    EXPECT_EQ(QFile(codex.caminhos[0]).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions{});
    // The write leaves its folder in place for whoever called it, so the test deletes it by hand.
    QDir(codex.pastas[0]).removeRecursively();

    // claude receives its images inside standard input, so no file or folder is made, but the
    // normalized list is still filled because the input is built from it.
    const auto claude =
        aguardar(RuntimeOficialTransport::gravarImagensParaTeste(u"claude"_s, enviadas, projeto.path()));
    EXPECT_TRUE(claude.caminhos.isEmpty());
    EXPECT_TRUE(claude.pastas.isEmpty());
    EXPECT_EQ(claude.normalizadas.size(), 2);
    // With no images there must be no folder either, or each plain turn would leave an empty one
    // behind.
    EXPECT_TRUE(aguardar(RuntimeOficialTransport::gravarImagensParaTeste(u"codex"_s, {}, projeto.path()))
                    .pastas.isEmpty());

    // A BMP compacted to a JPEG is written for codex under "jpg".
    const auto bmp = runtime_oficial::imagensDoTurnoRuntimeOficial(
        {mensagem(u"user"_s, u"x"_s, {{imagem("BMP").toBase64(), u"image/bmp"_s}})});
    // Takes the output of the selection step as it is, so the extension comes from the converted
    // type and not from the BMP that was declared.
    const auto convertida =
        aguardar(RuntimeOficialTransport::gravarImagensParaTeste(u"codex"_s, bmp.enviadas, projeto.path()));
    ASSERT_EQ(convertida.caminhos.size(), 1);
    EXPECT_TRUE(convertida.caminhos[0].endsWith(u"/imagem-1.jpg"_s));
    QDir(convertida.pastas[0]).removeRecursively();

    // A working folder that cannot hold the folder fails the write instead of sending nothing.
    QFile arquivo(projeto.filePath(u"arquivo"_s));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    EXPECT_THROW(
        aguardar(RuntimeOficialTransport::gravarImagensParaTeste(u"gemini"_s, enviadas, arquivo.fileName())),
        ErroDeEstado);
}

TEST(RuntimeInvocacao, TheProgramArgumentsAndInputOfATurn) {
    // Replaces the folders searched ahead of PATH with an empty list before anything is looked up,
    // so a client installed on the machine running the test is not picked up from them. The
    // function returns a reference to shared state, so the assignment holds until it is reset.
    runtime_oficial::pastasAntesDoPathParaTeste() = QStringList{};
    apoio::AgentesOficiais agentes;
    // Looked up before anything is installed: the missing client is reported by name as an error
    // instead of giving an invocation with an empty program.
    EXPECT_EQ(falhaDe([] {
                  aguardar(RuntimeOficialTransport::invocacaoParaTeste(u"claude"_s, {}, u"p"_s, u"/proj"_s,
                                                                       false, {}, false, u"auto"_s, {}, {},
                                                                       {}, false, false, {}, {}, true));
              }),
              u"Cliente oficial claude não encontrado."_s);
    const QString claude = agentes.instalar(agentes.casa() + u"/.local/bin"_s, u"claude"_s, u"claude"_s);
    // The data is only a marker to search for in the input; it is passed as already normalized, so
    // it does not have to be a real picture.
    const QList<ImagemB64> normalizadas{{"AAAA", u"image/png"_s}};
    const InvocacaoRuntime i = aguardar(RuntimeOficialTransport::invocacaoParaTeste(
        u"claude"_s, u"sonnet"_s, u"p"_s, u"/proj"_s, true, {}, true, u"auto"_s, {}, normalizadas, {}, false,
        false, {}, {}, true));
    EXPECT_EQ(i.programa, claude);
    EXPECT_EQ(i.argumentos.mid(0, 3), (QStringList{u"-p"_s, u"--input-format"_s, u"stream-json"_s}));
    // The input is optional, as copilot's case shows, so its presence is checked before it is
    // read.
    ASSERT_TRUE(i.entrada);
    EXPECT_TRUE(i.entrada->contains(u"\"data\":\"AAAA\""_s));
    // Removes the override so that later tests in the same process search the usual folders again.
    runtime_oficial::pastasAntesDoPathParaTeste().reset();
}
