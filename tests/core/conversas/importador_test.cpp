// Finding and reading other assistants' histories in a home folder made for each test,
// from fixtures written here after the formats those assistants keep.

#include "core/conversas/importador.h"

#include "apoio/tarefa.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utime.h>

using namespace Qt::StringLiterals;

namespace {

// The last entry gets a newline too, so the file ends the way a JSONL writer leaves it. An empty
// entry turns into a blank line between two records.
QByteArray linhas(const QList<QByteArray>& l) {
    return l.join('\n') + '\n';
}

// The folder in casa stands in for the person's home. GoogleTest builds a new fixture object for
// each test, so no test finds files that another wrote. HOME belongs to the whole process, which
// is why it is saved before the change and put back afterwards.
class Historicos : public ::testing::Test {
protected:
    void SetUp() override {
        antigo = qgetenv("HOME");
        qputenv("HOME", casa.path().toUtf8());
    }
    void TearDown() override { qputenv("HOME", antigo); }

    // Creates the missing parent folders, writes the bytes and returns the full path under casa.
    // An idadeSeg above zero moves the file's times that many seconds into the past; zero leaves
    // the time of the write itself.
    QString escrever(const QString& relativo, const QByteArray& conteudo, qint64 idadeSeg = 0) {
        const QString caminho = casa.filePath(relativo);
        QDir().mkpath(QFileInfo(caminho).absolutePath());
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
        f.close();
        if (idadeSeg > 0) {
            // The file is already closed at this point; a later flush would set the modification
            // time to now again and undo the ageing.
            const time_t quando = time(nullptr) - idadeSeg;
            utimbuf t{quando, quando};
            utime(QFile::encodeName(caminho).constData(), &t);
        }
        return caminho;
    }
    // The temporary Importador lives until the end of the full expression, so it is still there
    // while aguardar runs the task to its result.
    static QList<ConversaDeFora> ler(const QString& fonte) {
        return apoio::aguardar(Importador().ler(fonte));
    }

    QTemporaryDir casa;
    QByteArray antigo;
};

// Eight entries of which only three hold visible text: the plain user string, the "text" part
// beside the thinking and the tool call, and the last assistant string. The line that is not JSON,
// the array, the blank line and the tool result must be passed over without losing what follows
// them.
const QByteArray kClaude = linhas({
    R"({"type":"summary","title":"  Consertar o build  "})",
    R"({"type":"user","sessionId":"ABC-123","message":{"role":"user","content":"O build quebrou no CI."}})",
    R"(isto não é json)",
    R"([1,2,3])",
    "",
    R"({"type":"assistant","sessionId":"ABC-123","message":{"role":"assistant","content":[{"type":"thinking","thinking":"..."},{"type":"text","text":"Vou olhar o log."},{"type":"tool_use","name":"Bash","input":{}}]}})",
    R"({"type":"user","sessionId":"ABC-123","message":{"role":"user","content":[{"type":"tool_result","content":"erro"}]}})",
    R"({"type":"assistant","sessionId":"ABC-123","message":{"role":"assistant","content":"Faltava uma dependência."}})",
});

} // namespace

TEST_F(Historicos, SourcesAreFoundWithTheirFileCounts) {
    escrever(u".claude/projects/p1/a.jsonl"_s, kClaude);
    escrever(u".claude/projects/p2/fundo/b.JSONL"_s, kClaude);
    escrever(u".claude/projects/p2/notas.txt"_s, "x");
    escrever(u".gemini/tmp/h1/chats/session-1.json"_s, R"({"messages":[{"role":"user","content":"oi"}]})");
    escrever(u".gemini/tmp/h1/logs.json"_s, R"({"messages":[{"role":"user","content":"oi"}]})");
    // Counted although it is empty, as is the history.json below that holds only "{}": the count
    // goes by file name and not by content. The capital in "Chat-2" matches as well.
    escrever(u".gemini/history/projeto/Chat-2.jsonl"_s, "");
    escrever(u"Library/Application Support/gemini-cli/history.json"_s, "{}");
    // A link to a folder is not followed.
    QFile::link(casa.filePath(u".claude/projects/p1"_s), casa.filePath(u".claude/projects/atalho"_s));

    const auto fontes = apoio::aguardar(Importador().procurar());
    // No .codex folder was written, so that source is missing from the answer instead of being
    // listed with zero files.
    ASSERT_EQ(fontes.size(), 2);
    EXPECT_EQ(fontes[0].id, u"claude-code"_s);
    EXPECT_EQ(fontes[0].nome, u"Claude Code"_s);
    // The two are p1/a.jsonl and p2/fundo/b.JSONL, so subfolders are searched and the extension's
    // case does not matter. notas.txt is left out, and following the link would have counted
    // a.jsonl a second time.
    EXPECT_EQ(fontes[0].arquivos, 2);
    EXPECT_EQ(fontes[1].id, u"gemini-cli"_s);
    EXPECT_EQ(fontes[1].nome, u"Google Gemini CLI"_s);
    // logs.json lacks "session", "chat" and "history" in its name.
    EXPECT_EQ(fontes[1].arquivos, 3);
    // An unknown source id gives an empty list, not an error.
    EXPECT_TRUE(ler(u"desconhecida"_s).isEmpty());
}

TEST_F(Historicos, WithoutHomeTheSearchRunsUnderTheRoot) {
    // TearDown sets HOME again, so removing it here does not reach the next test.
    qunsetenv("HOME");
    EXPECT_EQ(Importador::homeParaTeste(), u"/"_s);
    const auto fontes = Importador::fontesParaTeste();
    ASSERT_EQ(fontes.size(), 3);
    // Joining the root "/" with ".claude/projects" must give a single slash. Only the paths are
    // compared; nothing is read from the real root.
    EXPECT_EQ(fontes[0].pastas, QStringList{u"/.claude/projects"_s});
    EXPECT_EQ(fontes[1].pastas, QStringList{u"/.codex/sessions"_s});
    EXPECT_EQ(fontes[2].pastas, (QStringList{u"/.gemini/tmp"_s, u"/.gemini/history"_s,
                                             u"/Library/Application Support/gemini-cli"_s}));
}

TEST_F(Historicos, AClaudeSessionKeepsItsVisibleFalasTitleAndId) {
    const QString caminho = escrever(u".claude/projects/p1/s.jsonl"_s, kClaude);
    // This file parses well but holds nothing except a tool call and its result. With no visible
    // text it yields no conversation, so two files give one result below.
    escrever(u".claude/projects/p1/so-ferramentas.jsonl"_s,
             linhas({R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Bash"}]}})",
                     R"({"type":"user","message":{"content":[{"type":"tool_result","content":"ok"}]}})"}));
    const auto lidas = ler(u"claude-code"_s);
    ASSERT_EQ(lidas.size(), 1);
    const ConversaDeFora& c = lidas[0];
    EXPECT_EQ(c.fonte, u"claude-code"_s);
    EXPECT_EQ(c.nomeDaFonte, u"Claude Code"_s);
    EXPECT_EQ(c.caminho, QFileInfo(caminho).absoluteFilePath());
    // The summary line supplies the title, trimmed of its spaces, and wins over the first user
    // message, "O build quebrou no CI.".
    EXPECT_EQ(c.titulo, u"Consertar o build"_s);
    // The id keeps the case found in the file, while chaveEstavel lowers it, so "ABC-123" and
    // "abc-123" give the same key.
    EXPECT_EQ(c.id, u"ABC-123"_s);
    EXPECT_EQ(c.chaveEstavel(), u"abc-123"_s);
    EXPECT_FALSE(c.idLegado);
    // The user line that carries only a tool result adds no fala, and the two assistant messages
    // around it stay separate instead of being merged.
    EXPECT_EQ(c.falas, (QList<Fala>{{u"user"_s, u"O build quebrou no CI."_s},
                                    {u"assistant"_s, u"Vou olhar o log."_s},
                                    {u"assistant"_s, u"Faltava uma dependência."_s}}));
}

TEST_F(Historicos, ACodexSessionReadsEachDoubledMessageOnce) {
    // Both messages appear twice, as a response_item and as an event_msg, and in either order: the
    // user's has the response_item first, the assistant's the event_msg first. Developer text,
    // reasoning, function calls and the broken last line give no falas.
    escrever(
        u".codex/sessions/2026/01/02/rollout.jsonl"_s,
        linhas(
            {R"({"type":"session_meta","payload":{"id":"sess-9","cwd":"/x"},"sessionId":"nao-este"})",
             R"({"type":"response_item","payload":{"type":"message","role":"developer","content":"regras"}})",
             R"({"type":"event_msg","payload":{"type":"turn_started"}})",
             R"({"type":"response_item","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"Rode os testes"}]}})",
             R"({"type":"event_msg","payload":{"type":"user_message","message":"Rode os testes"}})",
             R"({"type":"response_item","payload":{"type":"reasoning","summary":[]}})",
             R"({"type":"response_item","payload":{"type":"function_call","name":"shell"}})",
             R"({"type":"event_msg","payload":{"type":"agent_message","message":"Todos passaram."}})",
             R"({"type":"response_item","payload":{"type":"message","role":"assistant","content":[{"type":"output_text","text":"Todos passaram."}]}})",
             "\xff\xfe{quebrado"}));
    const auto lidas = ler(u"codex"_s);
    ASSERT_EQ(lidas.size(), 1);
    // The id inside the session_meta payload wins over the "sessionId" beside it on the same line.
    EXPECT_EQ(lidas[0].id, u"sess-9"_s);
    // Without a summary line, the title falls back to the first user message.
    EXPECT_EQ(lidas[0].titulo, u"Rode os testes"_s);
    EXPECT_EQ(lidas[0].falas,
              (QList<Fala>{{u"user"_s, u"Rode os testes"_s}, {u"assistant"_s, u"Todos passaram."_s}}));
}

TEST_F(Historicos, GeminiWholeFilesAndTheirFailures) {
    escrever(
        u".gemini/tmp/h/chats/session-a.json"_s,
        R"({"sessionId":"g-1","messages":[{"role":"user","content":"Traduza isto"},{"role":"model","content":[{"text":"Claro."}]},{"role":"info","content":"x"}]})");
    // Three files that fail in different ways: a byte that is not valid UTF-8, text that is not
    // JSON, and "messages" as an object where a list is needed. None of them may stop session-a
    // from being read.
    escrever(u".gemini/tmp/h/chats/session-b.json"_s, "{\"messages\": [\xff]}");
    escrever(u".gemini/tmp/h/chats/session-c.json"_s, "não é json");
    escrever(u".gemini/tmp/h/chats/session-d.json"_s, R"({"messages":{"role":"user"}})");
    const auto lidas = ler(u"gemini-cli"_s);
    ASSERT_EQ(lidas.size(), 1);
    EXPECT_EQ(lidas[0].id, u"g-1"_s);
    EXPECT_EQ(lidas[0].titulo, u"Traduza isto"_s);
    // Three messages went in; the one with the role "info" is dropped.
    EXPECT_EQ(lidas[0].falas.size(), 2);
}

TEST_F(Historicos, DeepNestingAndOversizedInputsAreLeftOut) {
    const QByteArray fundo = QByteArray(10'000, '[') + "\"x\"" + QByteArray(10'000, ']');
    // One line 10,000 levels deep and one past the line cap, among good lines.
    const QByteArray longa = R"({"type":"user","sessionId":"S","message":{"content":")" +
                             QByteArray(Importador::kMaximoDaLinha, 'a') + R"("}})";
    escrever(u".claude/projects/p/t.jsonl"_s,
             linhas({R"({"type":"user","sessionId":"S","message":{"content":)" + fundo + "}}", longa,
                     R"({"type":"user","sessionId":"S","message":{"content":"Pergunta"}})",
                     R"({"type":"assistant","sessionId":"S","message":{"content":"Resposta"}})"}));
    const auto claude = ler(u"claude-code"_s);
    // In a JSONL file a bad line costs only itself: the two good lines after the deep one and the
    // long one still make a conversation.
    ASSERT_EQ(claude.size(), 1);
    EXPECT_EQ(claude[0].falas, (QList<Fala>{{u"user"_s, u"Pergunta"_s}, {u"assistant"_s, u"Resposta"_s}}));

    // A whole history as deep, and a valid one past the size cap (padded with white space).
    escrever(u".gemini/tmp/h/chats/session-fundo.json"_s,
             R"({"sessionId":"g-f","messages":[{"role":"user","content":)" + fundo + "}]}");
    QByteArray grande = R"({"sessionId":"g-g","messages":[{"role":"user","content":"Oi"}]})";
    // Pads to exactly one byte over the cap. JSON allows trailing white space, so the size is the
    // only reason left to refuse this file.
    grande += QByteArray(Importador::kMaximoDoArquivoJson + 1 - grande.size(), ' ');
    escrever(u".gemini/tmp/h/chats/session-grande.json"_s, grande);
    escrever(u".gemini/tmp/h/chats/session-ok.json"_s,
             R"({"sessionId":"g-ok","messages":[{"role":"user","content":"Traduza"}]})");
    const auto gemini = ler(u"gemini-cli"_s);
    // A .json history is parsed as a whole, so here the bad value or the excess size loses the
    // entire file, and only session-ok remains.
    ASSERT_EQ(gemini.size(), 1);
    EXPECT_EQ(gemini[0].id, u"g-ok"_s);
}

TEST_F(Historicos, TitlesFromTheFirstUserMessageAreCutAt60Characters) {
    EXPECT_EQ(Importador::resumoParaTeste(QString(60, u'a')), QString(60, u'a'));
    // The limit applies to the text before the dots: 61 characters become 60 plus "...", 63 in
    // all.
    EXPECT_EQ(Importador::resumoParaTeste(QString(61, u'a')), QString(60, u'a') + u"..."_s);
    EXPECT_EQ(Importador::resumoParaTeste(u"  a \n\t b  "_s), u"a b"_s);

    // The doubled backslashes put the JSON escapes \n and \t in the file, and parsing turns them
    // into a real newline and tab. The whole run then shrinks to one space, leaving 30 + 1 + 30 =
    // 61 characters, one too many. The cut keeps 30 x, the space and 29 y.
    const QByteArray sessenta1 = QByteArray(30, 'x') + "   \\n\\t  " + QByteArray(30, 'y');
    escrever(u".claude/projects/p/t.jsonl"_s,
             linhas({R"({"type":"assistant","message":{"content":"Primeiro a IA."}})",
                     R"({"type":"user","message":{"content":")" + sessenta1 + R"("}})"}));
    const auto lidas = ler(u"claude-code"_s);
    ASSERT_EQ(lidas.size(), 1);
    EXPECT_EQ(lidas[0].titulo, QString(30, u'x') + u" "_s + QString(29, u'y') + u"..."_s);
}

TEST_F(Historicos, AtMost500NewestFilesAreRead) {
    // File i is dated 600 - i seconds back, so s000 is the oldest and s599 the newest at one
    // second. The age never reaches zero, which escrever would take as "leave the time alone".
    for (int i = 0; i < 600; ++i)
        escrever(
            u".claude/projects/muitos/s%1.jsonl"_s.arg(i, 3, 10, QChar(u'0')),
            linhas({R"({"type":"user","message":{"content":"mensagem )" + QByteArray::number(i) + R"("}})"}),
            600 - i);
    const auto fontes = apoio::aguardar(Importador().procurar());
    ASSERT_EQ(fontes.size(), 1);
    // The search counts all 600 files; the limit of 500 applies only when reading.
    EXPECT_EQ(fontes[0].arquivos, 600);
    const auto lidas = ler(u"claude-code"_s);
    ASSERT_EQ(lidas.size(), 500);
    // Results come newest first, so 500 files run from 599 down to 100.
    EXPECT_EQ(lidas.first().falas[0].texto, u"mensagem 599"_s);
    EXPECT_EQ(lidas.last().falas[0].texto, u"mensagem 100"_s);
}

TEST_F(Historicos, IdentitiesAreStableAcrossWhiteSpaceAndAccounts) {
    ConversaDeFora c;
    c.fonte = u"codex"_s;
    c.caminho = u"/h/.codex/sessions/a.jsonl"_s;
    c.falas = {{u"user"_s, u"Olá   mundo"_s}, {u"assistant"_s, u"Oi"_s}};
    ConversaDeFora espacada = c;
    espacada.falas[0].texto = u"Olá mundo"_s;
    EXPECT_EQ(c.assinaturaConteudo(), espacada.assinaturaConteudo());
    // The hashed bytes are role, a zero byte and text, with byte 1 between falas and none after
    // the last. Starting from a QByteArray makes '\0' an appended byte instead of the end of a C
    // string.
    const QByteArray bruto = QByteArray("user") + '\0' + "Olá mundo" + '\x01' + "assistant" + '\0' + "Oi";
    EXPECT_EQ(c.assinaturaConteudo(),
              QString::fromLatin1(QCryptographicHash::hash(bruto, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(ConversaDeFora::assinatura({}),
              QString::fromLatin1(QCryptographicHash::hash("", QCryptographicHash::Sha256).toHex()));
    // No session id: the signature is the key.
    EXPECT_EQ(c.chaveEstavel(), c.assinaturaConteudo());

    c.id = u"  Sessao-X "_s;
    // Rebuilds the expected id by hand: "imp-" and the first 40 of the 64 hex digits of the
    // SHA-256. Changing the hashed text would give conversations imported earlier new ids.
    const auto esperado = [](const QByteArray& texto) -> QString {
        return u"imp-"_s +
               QString::fromLatin1(QCryptographicHash::hash(texto, QCryptographicHash::Sha256).toHex())
                   .left(40);
    };
    // Both the account and the session id are trimmed and lowered before hashing.
    EXPECT_EQ(Importador::idLocal(c, u" Ana@Exemplo.com "_s),
              esperado("lumora-import/v2/conta/ana@exemplo.com/codex/sessao-x"));
    EXPECT_EQ(Importador::idLocal(c), esperado("lumora-import/v2/codex/sessao-x"));
    // An empty account is not the same as no account: it keeps the "conta/" part with nothing
    // after it, hence the double slash and a different id.
    EXPECT_EQ(Importador::idLocal(c, u""_s), esperado("lumora-import/v2/conta//codex/sessao-x"));

    c.idLegado = u"legado"_s;
    const QStringList ids = Importador::idsCompativeis(c, u"ana"_s);
    // The current key comes first, for the account, for no account and for the empty account; the
    // legacy id follows from position 3. The last entry is the same for "ana" and "outra", so it
    // does not depend on the account.
    ASSERT_EQ(ids.size(), 7);
    EXPECT_EQ(ids[0], esperado("lumora-import/v2/conta/ana/codex/sessao-x"));
    EXPECT_EQ(ids[1], esperado("lumora-import/v2/codex/sessao-x"));
    EXPECT_EQ(ids[2], esperado("lumora-import/v2/conta//codex/sessao-x"));
    EXPECT_EQ(ids[3], esperado("lumora-import/v2/conta/ana/codex/legado"));
    EXPECT_TRUE(ids[6].startsWith(u"imp-"_s));
    EXPECT_EQ(ids[6], Importador::idsCompativeis(c, u"outra"_s)[6]);
}
