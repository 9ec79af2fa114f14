// The executor channel's review requests: over the real review of a stored answer with
// real file changes (listing, one file's hunks, rejecting a hunk, accepting the turn), and
// the bounds, refusals and sensitive paths checked before any acceptor or rejecter runs.

#include "core/app_state/estado_apoio.h"
#include "core/app_state/revisao/revisao_de_alteracoes.h"
#include "core/app_state/revisao/revisao_do_executor.h"
#include "core/app_state/servicos.h"
#include "core/registros/execucao_tarefa.h"

#include "apoio/repositorio_git.h"

using namespace Qt::StringLiterals;
using namespace estado_teste;

namespace {

// A message of a turn whose checkpoint names these files (nothing on disk).
Message comCheckpoint(const QString& id, const QStringList& caminhos) {
    CheckpointDoTurno cp;
    cp.id = id;
    cp.criadoEm = 1'700'000'000'000;
    for (const QString& c : caminhos) {
        ArquivoDoCheckpoint a;
        a.caminho = c;
        a.existia = true;
        // Two different 64-character fillers, so before and after never compare equal. No content
        // is stored under them, which is enough for checks that don't need the files themselves.
        a.hashAntes = u"a"_s.repeated(64);
        a.hashDepois = u"b"_s.repeated(64);
        cp.arquivos << a;
    }
    Message m(id, u"c1"_s, u"assistant"_s, {ContentPart::text(u"feito"_s)}, 1, 1);
    ExecucaoDaTarefa execucao;
    // The checkpoint travels as JSON under the "checkpoint" key of the message's execution record.
    // The fixture for the real review stores its own under the same key.
    execucao.definir("checkpoint", cp.paraJson());
    m.execucao = execucao;
    return m;
}

// Runs the step and turns a json::ErroDeFormato into its text, so refusals can be compared as
// strings. A step that finishes gives "(sem erro)", which matches no expected code, so a missing
// refusal shows up as a plain mismatch. Exceptions of other types are not caught here and fail the
// test.
std::string codigoDe(std::function<void()> passo) {
    try {
        passo();
    } catch (const json::ErroDeFormato& e) {
        return e.what();
    }
    return "(sem erro)";
}

// A review over stand-in callbacks that record every call that would change something.
struct ChamadasDaRevisao {
    // The callbacks made by revisor() capture this object's address and read these fields when
    // they are called. A test may therefore change them between requests, but the object must stay
    // in place for as long as the reviewer is used.
    QList<Message> mensagens;
    ArquivoParaRevisao revisao;
    QStringList chamadas;
    bool modo = false;

    RevisaoDoExecutor revisor(const QString& raiz) {
        RevisaoDoExecutor r;
        r.projeto.nome = u"repo"_s;
        r.projeto.caminho = raiz;
        // Copies: a coroutine hands back what it returns by moving from it.
        r.carregarCheckpoints = [this]() -> QCoro::Task<QList<Message>> { co_return QList<Message>(mensagens); };
        // The same stored review comes back whatever path is asked for; the path shows up only in
        // the recorded call. The record begins with "revisar ", which is how the first test tells
        // reading from changing.
        r.revisarArquivo = [this](QString, QString c) -> QCoro::Task<ArquivoParaRevisao> {
            chamadas << u"revisar "_s + c;
            co_return ArquivoParaRevisao(revisao);
        };
        // A lambda coroutine keeps its captures in the closure, not in the coroutine frame, so the
        // reviewer holding this closure has to outlive the task. The strings are taken by value
        // for the same reason: a reference could dangle after a suspension.
        r.aceitarTrecho = [this](QString, QString c, int h) -> QCoro::Task<> {
            chamadas << u"aceitar %1 %2"_s.arg(c).arg(h);
            co_return;
        };
        r.rejeitarTrecho = [this](QString, QString c, int h) -> QCoro::Task<> {
            chamadas << u"rejeitar %1 %2"_s.arg(c).arg(h);
            co_return;
        };
        r.aceitarTurno = [this](QString m) -> QCoro::Task<> {
            chamadas << u"aceitar turno "_s + m;
            co_return;
        };
        r.rejeitarTurno = [this](QString m) -> QCoro::Task<> {
            chamadas << u"rejeitar turno "_s + m;
            co_return;
        };
        // Reading and writing the mode share one field, so a test can check both the answer and
        // whether the write really happened.
        r.lerModoDeAprovacao = [this] { return modo; };
        r.gravarModoDeAprovacao = [this](bool v) -> QCoro::Task<> {
            modo = v;
            co_return;
        };
        r.permissaoDeArquivos = [] { return Permissao::permitir; };
        return r;
    }
};

} // namespace

TEST(RevisaoDoExecutor, BoundsAndSensitivePathsAreCheckedBeforeAnythingChanges) {
    const QString raiz = u"/projeto"_s;
    ChamadasDaRevisao reg;
    QStringList muitos;
    // 250 files is 50 more than the 200 the listing gives for one checkpoint. The same turn serves
    // below as the one too large to accept whole.
    for (int i = 0; i < 250; ++i)
        muitos << raiz + u"/f%1.txt"_s.arg(i);
    reg.mensagens << comCheckpoint(u"grande"_s, muitos);
    // One ordinary file, one with a sensitive name and one outside the project folder. The listing
    // leaves out the last two, so a single file remains, while rejecting the whole turn is refused
    // instead of being applied to the part that can be shown.
    reg.mensagens << comCheckpoint(u"segredo"_s, {raiz + u"/a.txt"_s, raiz + u"/.env.local"_s, u"/fora/b.txt"_s});
    // With the two above this makes 41 checkpoints, one more than the 40 the listing returns.
    for (int i = 0; i < 39; ++i)
        reg.mensagens << comCheckpoint(u"m%1"_s.arg(i), {raiz + u"/x.txt"_s});
    RevisaoDoExecutor r = reg.revisor(raiz);
    const auto pedir = [&r](Json pedido) { return apoio::aguardar(r.executar(std::move(pedido))); };

    const Json lista = pedir({{"operation", "review.checkpoints"}});
    ASSERT_EQ(lista["checkpoints"].size(), 40u);
    // Both limits are passed here, 41 checkpoints against 40 and 250 files against 200, so this
    // flag alone doesn't tell which cut set it.
    EXPECT_EQ(lista["truncated"], true);
    EXPECT_EQ(lista["checkpoints"][0]["files"].size(), 200u);
    // Paths leave relative to the project root: "/projeto/f0.txt" is answered as "f0.txt".
    EXPECT_EQ(lista["checkpoints"][0]["files"][0]["path"], "f0.txt");
    const Json& segredo = lista["checkpoints"][1]["files"];
    ASSERT_EQ(segredo.size(), 1u);
    EXPECT_EQ(segredo[0]["path"], "a.txt");
    EXPECT_EQ(segredo[0]["status"], "pending");
    QStringList chaves;
    for (auto it = lista["checkpoints"][1].begin(); it != lista["checkpoints"][1].end(); ++it)
        chaves << QString::fromStdString(it.key());
    // Compares the names and their order, so a field added to, removed from or moved within a
    // checkpoint's answer fails here. This works because Json keeps keys in the order they were
    // inserted.
    EXPECT_EQ(chaves, (QStringList{u"messageId"_s, u"createdAt"_s, u"state"_s, u"canUndo"_s, u"files"_s}));

    struct Caso {
        const char* nome;
        Json pedido;
        const char* codigo;
    };
    const QList<Caso> casos = {
        {"a whole turn too large", {{"operation", "review.acceptAll"}, {"messageId", "grande"}},
         "FormatException: review_too_large"},
        {"a turn with a sensitive file", {{"operation", "review.rejectAll"}, {"messageId", "segredo"}},
         "FormatException: sensitive_path"},
        {"a sensitive path asked for", {{"operation", "review.file"}, {"messageId", "segredo"}, {"path", ".env.local"}},
         "FormatException: sensitive_path"},
        {"a path that climbs", {{"operation", "review.file"}, {"messageId", "segredo"}, {"path", "../a.txt"}},
         "FormatException: invalid_relative_path"},
        {"a drive letter", {{"operation", "review.file"}, {"messageId", "segredo"}, {"path", "C:/a.txt"}},
         "FormatException: invalid_relative_path"},
        {"the project folder itself", {{"operation", "review.file"}, {"messageId", "segredo"}, {"path", "  "}},
         "FormatException: review_unavailable"},
        {"no such answer", {{"operation", "review.file"}, {"messageId", "nada"}, {"path", "a.txt"}},
         "FormatException: review_unavailable"},
        {"a path that is not text", {{"operation", "review.file"}, {"messageId", "segredo"}, {"path", 3}},
         "FormatException: invalid_review_request"},
        {"a hunk id as text",
         {{"operation", "review.acceptHunk"}, {"messageId", "segredo"}, {"path", "a.txt"}, {"hunkId", "3"}},
         "FormatException: invalid_review_request"},
        {"a hunk that is not there",
         {{"operation", "review.rejectHunk"}, {"messageId", "segredo"}, {"path", "a.txt"}, {"hunkId", 7}},
         "FormatException: invalid_review_request"},
        {"the mode as text", {{"operation", "review.approvalMode"}, {"enabled", "yes"}},
         "FormatException: invalid_review_request"},
        {"another review operation", {{"operation", "review.apagarTudo"}}, "FormatException: operation_not_allowed"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(codigoDe([&] { pedir(c.pedido); }), c.codigo);
    }
    // Only reviews ran; nothing was accepted or rejected.
    for (const QString& chamada : std::as_const(reg.chamadas))
        EXPECT_TRUE(chamada.startsWith(u"revisar "_s)) << chamada.toStdString();
    // Blanks around and doubled separators name the same file.
    EXPECT_EQ(pedir({{"operation", "review.file"}, {"messageId", "segredo"}, {"path", " a.txt// "}})["path"], "a.txt");
    // Once the escapes are read, the path starts with two backslashes. Unlike the doubled slashes
    // above, they are not folded away but refused.
    EXPECT_EQ(codigoDe([&] { pedir({{"operation", "review.file"}, {"messageId", "segredo"}, {"path", "\\\\a.txt"}}); }),
              "FormatException: invalid_relative_path");
}

TEST(RevisaoDoExecutor, TheAnswerSizeAndTheApprovalModeAreKeptInBounds) {
    const QString raiz = u"/projeto"_s;
    ChamadasDaRevisao reg;
    reg.mensagens << comCheckpoint(u"m"_s, {raiz + u"/a.txt"_s});
    // One hunk of 100 lines of 5,000 characters: within the hunk and line limits, over the bytes.
    HunkDoDiff h;
    h.id = 0;
    // 100 lines of 5,000 one-byte characters make 500,000 bytes of text before any JSON around
    // them.
    for (int i = 0; i < 100; ++i)
        h.linhas << LinhaDoDiff{TipoLinhaDoDiff::adicionada, QString(5'000, u'x'), std::nullopt, i + 1};
    DiffProfissional d;
    d.hunks << h;
    reg.revisao.diff = d;
    RevisaoDoExecutor r = reg.revisor(raiz);
    // Holds the reviewer by reference, so the permission and guard replaced further down apply to
    // the requests that follow.
    const auto pedir = [&r](Json pedido) { return apoio::aguardar(r.executar(std::move(pedido))); };
    EXPECT_EQ(codigoDe([&] { pedir({{"operation", "review.file"}, {"messageId", "m"}, {"path", "a.txt"}}); }),
              "FormatException: review_too_large");

    // Without "enabled" the request just reads the mode. The whole answer is compared, so an extra
    // field would fail too.
    EXPECT_EQ(pedir({{"operation", "review.approvalMode"}}), (Json{{"ok", true}, {"operation", "review.approvalMode"},
                                                                    {"enabled", false}}));
    EXPECT_EQ(pedir({{"operation", "review.approvalMode"}, {"enabled", true}})["enabled"], true);
    EXPECT_TRUE(reg.modo);
    // The panel never releases the person's own brake.
    EXPECT_EQ(codigoDe([&] { pedir({{"operation", "review.approvalMode"}, {"enabled", false}}); }),
              "FormatException: approval_mode_local_only");
    // The refusal came before the write: the mode is still the one turned on above.
    EXPECT_TRUE(reg.modo);

    // A refused files door and a guard that fails stop every request.
    r.permissaoDeArquivos = [] { return Permissao::negar; };
    // The listing changes nothing, yet it needs the files permission as well.
    EXPECT_EQ(codigoDe([&] { pedir({{"operation", "review.checkpoints"}}); }), "FormatException: files_permission_denied");
    // Permission is given back first, so the next refusal can come only from the guard.
    r.permissaoDeArquivos = [] { return Permissao::permitir; };
    r.guarda = [] { throw json::ErroDeFormato("review_busy"); };
    EXPECT_EQ(codigoDe([&] { pedir({{"operation", "review.checkpoints"}}); }), "FormatException: review_busy");
    // The exception's own text carries the "FormatException: " prefix, as the checks above show;
    // the failure answer carries the bare code.
    EXPECT_EQ(RevisaoDoExecutor::respostaDeFalha(std::make_exception_ptr(json::ErroDeFormato("review_busy"))),
              (Json{{"ok", false}, {"error", "review_busy"}}));
    // Any other exception becomes a general code, and its text, here "x", does not reach the
    // answer.
    EXPECT_EQ(RevisaoDoExecutor::respostaDeFalha(std::make_exception_ptr(std::runtime_error("x"))),
              (Json{{"ok", false}, {"error", "executor_failed"}}));
}

namespace {

class RevisaoPeloCanal : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        // The store has to be open before the conversation and the message are written below.
        abrirStore();
        // Resolves symbolic links in the temporary folder's path, so the project root and the
        // paths kept in the checkpoint are spelled alike.
        raiz = QFileInfo(arquivos.path()).canonicalFilePath();
        c = conversa(u"c1"_s);
        aguardar(servicos::db().upsertConversation(*c));
        // An answer whose turn changed a.txt (two separate hunks) and b.txt.
        std::optional<CheckpointDoTurno> cp;
        const QList<std::pair<QString, std::pair<QByteArray, QByteArray>>> mudancas = {
            {u"a.txt"_s, {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n", "1\nDOIS\n3\n4\n5\n6\n7\n8\n9\n10\n11\nDOZE\n"}},
            {u"b.txt"_s, {"b-antes\n", "b-depois\n"}},
        };
        for (const auto& [nome, par] : mudancas) {
            const QString caminho = raiz + u'/' + nome;
            // The first pass hands in an empty checkpoint and gets one back; the second hands that
            // one in again, so both files land in a single checkpoint. The earlier content is
            // passed as bytes, since it was never written to disk. The order follows a real turn:
            // keep the before, write the file, keep the after.
            cp = Checkpoints::guardarAntes(cp, par.first, caminho, true, u"r1"_s);
            apoio::escreverArquivo(caminho, par.second);
            Checkpoints::guardarDepois(*cp, caminho, par.second);
        }
        Message m(u"r1"_s, c->id, u"assistant"_s, {ContentPart::text(u"feito"_s)}, 1, 1);
        m.status = QString::fromLatin1(models::statusConcluida);
        ExecucaoDaTarefa execucao;
        execucao.definir("etapa", "concluida");
        // Serialized after the loop, when the checkpoint holds both files.
        execucao.definir("checkpoint", cp->paraJson());
        m.execucao = execucao;
        aguardar(servicos::db().upsertMessage(m));
    }
    // A file that can't be opened gives a marker instead of empty bytes, so a deleted file isn't
    // mistaken for an emptied one.
    QByteArray ler(const QString& nome) const {
        QFile f(raiz + u'/' + nome);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }
    RevisaoDoExecutor revisor() {
        Projeto p;
        p.nome = u"repo"_s;
        p.caminho = raiz;
        return revisao_do_executor::sobreARevisao(
            estado().revisao(), p, u"c1"_s, [] { return true; }, [] { return false; },
            [] { return Permissao::permitir; });
    }
    // The folder is removed with the fixture, and raiz is valid just as long.
    QTemporaryDir arquivos;
    QString raiz;
    std::optional<Conversation> c;
};

} // namespace

TEST_F(RevisaoPeloCanal, TheRealReviewIsListedShownAndUndoneByHunk) {
    RevisaoDoExecutor r = revisor();
    const Json lista = aguardar(r.executar({{"operation", "review.checkpoints"}}));
    ASSERT_EQ(lista["checkpoints"].size(), 1u);
    const Json& cp = lista["checkpoints"][0];
    EXPECT_EQ(cp["messageId"], "r1");
    EXPECT_EQ(cp["canUndo"], true);
    ASSERT_EQ(cp["files"].size(), 2u);
    // Compared as a whole object, so the flags and the absence of other fields are checked
    // together.
    EXPECT_EQ(cp["files"][0], (Json{{"path", "a.txt"}, {"status", "pending"}, {"changed", true}, {"restored", false},
                                    {"isolated", false}}));

    const Json arquivo = aguardar(r.executar({{"operation", "review.file"}, {"messageId", "r1"}, {"path", "a.txt"}}));
    QStringList chaves;
    for (auto it = arquivo.begin(); it != arquivo.end(); ++it)
        chaves << QString::fromStdString(it.key());
    EXPECT_EQ(chaves, (QStringList{u"ok"_s, u"operation"_s, u"messageId"_s, u"path"_s, u"binary"_s, u"conflict"_s,
                                   u"reason"_s, u"beforeBytes"_s, u"afterBytes"_s, u"hunks"_s}));
    ASSERT_EQ(arquivo["hunks"].size(), 2u);
    // The id is taken from the answer, as a client would do it, and not assumed to equal the
    // hunk's position in the list.
    const int segundo = arquivo["hunks"][1]["id"].get<int>();
    EXPECT_EQ(arquivo["hunks"][1]["accepted"], false);

    // The second hunk undone: only "DOZE" goes back.
    aguardar(r.executar({{"operation", "review.rejectHunk"}, {"messageId", "r1"}, {"path", "a.txt"}, {"hunkId", segundo}}));
    EXPECT_EQ(ler(u"a.txt"_s), "1\nDOIS\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n");
    // The rest of the turn accepted: the files stay as the turn left them.
    aguardar(r.executar({{"operation", "review.acceptAll"}, {"messageId", "r1"}}));
    EXPECT_EQ(ler(u"b.txt"_s), "b-depois\n");
    const Json depois = aguardar(r.executar({{"operation", "review.checkpoints"}}));
    QStringList situacoes;
    for (const auto& cps : depois["checkpoints"])
        for (const auto& f : cps["files"])
            situacoes << json::qs(f["path"]) + u'=' + json::qs(f["status"]);
    // a.txt ends as accepted even though one of its hunks was undone before: accepting the turn
    // settles what was left of the file.
    EXPECT_EQ(situacoes, (QStringList{u"a.txt=accepted"_s, u"b.txt=accepted"_s}));
}
