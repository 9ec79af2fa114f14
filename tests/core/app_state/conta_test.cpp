/*
 * Checks how an account record is read, kept as a local snapshot and accepted at start-up, and
 * what becomes of the local data when the account is refused or replaced. The record tests work on
 * plain values and need no fixture. The Conta fixture opens the store and gives the singleton one
 * sync profile aimed at a simulated server, with its key in the vault. Its tests plant state
 * straight into the singleton's fields, await a single call, and then read the fields, the store
 * and the server's request list.
 */
#include "estado_apoio.h"

#include "apoio/servidor_simulado.h"
#include "core/app_state/contexto_da_conta_api.h"
#include "core/erros.h"
#include "core/idioma.h"
#include "sync/zu_sync.h"

using namespace estado_teste;

namespace {

Json lj(const char* texto) {
    return json::ler(std::string_view(texto));
}

// ---- Records

TEST(RetratoDaConta, LeituraDoMeComPadroes) {
    // A numeric id is turned into text, a missing plan_label takes the plan, and a missing role
    // becomes "user".
    const ZuAccount semRotulo = ZuAccount::fromJson(lj(R"({"id":5,"plan":"pro"})"));
    EXPECT_EQ(semRotulo.id, QStringLiteral("5"));
    EXPECT_EQ(semRotulo.plan_label, QStringLiteral("pro"));
    EXPECT_EQ(semRotulo.role, QStringLiteral("user"));
    EXPECT_TRUE(semRotulo.ilimitado) << "usage absent reads as unlimited";
    EXPECT_EQ(ZuAccount::fromJson(lj(R"({})")).plan_label, QString());

    const ZuAccount c = ZuAccount::fromJson(lj(R"({
        "plan":"pro","plan_label":"Pro","conversations":12.9,"features":{"zu_mode":true},
        "usage":{"mensagens":3,"limite_mensagens":10},"usage_external":{"chamadas":2,"limite":9},
        "rotulos":[{"id":"r1","nome":"Beta"},{"id":"r2"},7,{"id":"r3","nome":{"pt":"Um","en":"One"},"cor":"#fff"}],
        "shortcuts":[{"id":"a","titulo":"T","url":"https://x"}]})"));
    EXPECT_EQ(c.plan_label, QStringLiteral("Pro"));
    // The count 12.9 is cut to 12, not rounded.
    EXPECT_EQ(c.conversations, 12);
    EXPECT_TRUE(c.zu_mode);
    EXPECT_TRUE(c.ilimitado) << "usage without \"ilimitado\" reads as unlimited";
    EXPECT_EQ(c.limite_mensagens, 10);
    EXPECT_EQ(c.chamadas, 2);
    // The list has four entries and the bare 7 is dropped, so "r3" sits at index 2. A plain name
    // is filed under "pt", and "r2", which has no name, gets its id there.
    ASSERT_EQ(c.rotulos.size(), 3) << "non-object labels are skipped";
    EXPECT_EQ(c.rotulos[0].nome.value(QStringLiteral("pt")), QStringLiteral("Beta"));
    EXPECT_EQ(c.rotulos[1].nome.value(QStringLiteral("pt")), QStringLiteral("r2"));
    EXPECT_EQ(c.rotulos[2].nome.value(QStringLiteral("en")), QStringLiteral("One"));
    ASSERT_EQ(c.shortcuts.size(), 1);
    EXPECT_EQ(c.shortcuts[0].url, QStringLiteral("https://x"));

    // The snapshot reads back unchanged.
    const Json retrato = c.toLocalSnapshot();
    // The comparison is between two snapshots, not two records, so a field that the snapshot
    // leaves out would not be noticed here.
    EXPECT_EQ(ZuAccount::fromJson(retrato).toLocalSnapshot(), retrato);
    EXPECT_FALSE(retrato.contains("avatar_url"));
    // Keys keep the order in which they were written: "id" leads when there is no avatar, and
    // "avatar_url" leads when one is kept.
    EXPECT_EQ(retrato.begin().key(), "id");
}

TEST(RetratoDaConta, AvatarEmbutidoSoAteOLimite) {
    const QString prefixo = QStringLiteral("data:image/png;base64,");
    // The limit of 98,304 characters counts the whole data URL. The prefix takes 22, so 98,282
    // letters still fit and one more leaves the avatar out of the snapshot.
    for (const auto& [tamanho, fica] : {std::pair{98'304, true}, std::pair{98'305, false}}) {
        ZuAccount c;
        c.avatar_url = prefixo + QString(tamanho - prefixo.size(), u'A');
        const Json r = c.toLocalSnapshot();
        EXPECT_EQ(r.contains("avatar_url"), fica) << tamanho;
        if (fica) EXPECT_EQ(r.begin().key(), "avatar_url");
    }
    ZuAccount remoto;
    // A remote address is short enough but is still left out; only an embedded image is stored.
    remoto.avatar_url = QStringLiteral("https://x/a.png");
    EXPECT_FALSE(remoto.toLocalSnapshot().contains("avatar_url"));
}

TEST(RetratoDaConta, AvatarSoDeImagemEmbutida) {
    EXPECT_EQ(AppState::_lerAvatar(QStringLiteral("data:image/png;base64,aGk=")), QByteArray("hi"));
    // "$" is outside the base64 alphabet. The text is refused as a whole, where a lenient decoder
    // would skip the bad characters and return a damaged image.
    EXPECT_FALSE(AppState::_lerAvatar(QStringLiteral("data:image/png;base64,a$$=")));
    EXPECT_FALSE(AppState::_lerAvatar(QStringLiteral("https://x/a.png")));
    EXPECT_FALSE(AppState::_lerAvatar(QString()));
}

TEST(RetratoDaConta, RetratoConfiavelNoInicio) {
    const Json retrato = lj(R"({"id":"u1","email":"Ana@X.com"})");
    const QString convidado = QStringLiteral("abc") + Store::sufixoDeConvidado();
    struct Caso {
        QString dono;
        std::optional<Json> retrato;
        bool temSync;
        bool aceito;
    } casos[] = {
        {QString(), retrato, true, true},
        {QStringLiteral("  ANA@x.com "), retrato, true, true},
        {QStringLiteral("bia@x.com"), retrato, true, false},
        {convidado, retrato, true, false},
        {QString(), retrato, false, false},
        {QString(), std::nullopt, true, false},
        {QString(), lj(R"({"id":" ","email":"a@x"})"), true, false},
        {QString(), lj(R"({"id":"u1"})"), true, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(app_state::contaDoRetratoLocal(c.dono, c.retrato, c.temSync).has_value(), c.aceito)
            << c.dono.toStdString();
}

class Conta : public EstadoTeste {
public:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        ProviderProfile p = perfil(QStringLiteral("p1"));
        p.baseUrl = servidor.url();
        p.zuSync = true;
        estado().provedores = {p};
        // The entry name has to match the profile id "p1", or the account load would find no key
        // to send.
        cofre->itens.insert(QStringLiteral("apikey_p1"), QStringLiteral("chave-1"));
    }
    // The values are pasted into the JSON as they are, so they must not contain quotes or
    // backslashes.
    static QByteArray me(const char* id, const char* email) {
        return QByteArray(R"({"id":")") + id + R"(","email":")" + email + R"(","plan":"pro"})";
    }
    static ZuAccount contaDe(const char* id, const char* email) {
        return ZuAccount::fromJson(json::ler(me(id, email)));
    }
    apoio::ServidorSimulado servidor;
};

// The role is compared without regard to case, the plan exactly: role "Admin" grants it, plan
// "Admin" does not. With no account the answer is no.
TEST_F(Conta, SouAdminPorPapelOuPlano) {
    struct Caso {
        const char* role;
        const char* plan;
        bool admin;
    } casos[] = {
        {"Admin", "", true}, {"user", "admin", true}, {"user", "Admin", false}, {"user", "pro", false}};
    EXPECT_FALSE(estado().souAdmin());
    for (const Caso& c : casos) {
        ZuAccount a;
        a.role = QString::fromLatin1(c.role);
        a.plan = QString::fromLatin1(c.plan);
        estado().conta = a;
        EXPECT_EQ(estado().souAdmin(), c.admin) << c.role << "/" << c.plan;
    }
}

TEST_F(Conta, RecusaDaSessaoLimpaContaERetrato) {
    for (int status : {401, 403, 404}) {
        // Account and snapshot are planted again in every round, because the round before has
        // cleared both.
        estado().conta = contaDe("u1", "ana@x.com");
        aguardar(Store::instancia().setRetratoConta(estado().conta->toLocalSnapshot()));
        servidor.roteirizar("GET", QStringLiteral("/zu/me"), apoio::Roteiro::json(status, "{}"));
        int recusas = 0;
        const auto c =
            aguardar(estado()._carregarConta(true, std::nullopt, std::nullopt, [&] { ++recusas; }));
        EXPECT_FALSE(c) << status;
        EXPECT_FALSE(estado().conta) << status;
        EXPECT_FALSE(Store::instancia().retratoConta()) << status;
        EXPECT_EQ(recusas, 1) << status;
        EXPECT_FALSE(estado().carregandoConta);
    }
}

TEST_F(Conta, ChaveEsperadaDiferenteNaoPerguntaAoServidor) {
    estado().conta = contaDe("u1", "ana@x.com");
    // The caller expects "chave-antiga" but the vault holds "chave-1", so the question belongs to
    // an earlier session. The account already held is returned and nothing is sent.
    const auto c = aguardar(estado()._carregarConta(true, QStringLiteral("chave-antiga"), servidor.url()));
    EXPECT_EQ(c->id, QStringLiteral("u1"));
    EXPECT_TRUE(servidor.pedidos().isEmpty());
    EXPECT_FALSE(estado().carregandoConta);
}

TEST_F(Conta, SemProvedorDeSyncInvalidaCargasPendentes) {
    estado().provedores.clear();
    // Stands for a load still under way. Moving the generation on by one makes its result stale,
    // and the flag is lowered here because that load can no longer speak for the current state.
    estado().carregandoConta = true;
    const qint64 antes = estado().geracaoDaConta;
    EXPECT_FALSE(aguardar(estado().carregarConta(true)));
    EXPECT_EQ(estado().geracaoDaConta, antes + 1);
    EXPECT_FALSE(estado().carregandoConta);
}

// ---- Owner switch

TEST_F(Conta, MesmoDonoComOutraCaixaNaoMudaNada) {
    aguardar(Store::instancia().setContaLocal(QStringLiteral("ana@x.com")));
    aguardar(Store::instancia().setActiveConversation(QStringLiteral("c1")));
    estado().busca = QStringLiteral("x");
    // The new name equals the owner once trimmed and lower-cased, so it is no switch at all and
    // the active conversation and search text must survive.
    aguardar(estado()._trocarDonoLocal(QStringLiteral("  ANA@x.com ")));
    EXPECT_EQ(Store::instancia().activeConversationId(), QStringLiteral("c1"));
    EXPECT_EQ(estado().busca, QStringLiteral("x"));
}

TEST_F(Conta, OutraContaApagaOsDadosDaAnterior) {
    aguardar(Store::instancia().setContaLocal(QStringLiteral("ana@x.com")));
    aguardar(Store::instancia().setRetratoConta(lj(R"({"id":"x"})")));
    Conversation c = conversa(QStringLiteral("c1"));
    c.conta = QStringLiteral("ana@x.com");
    aguardar(Db::instance().upsertConversation(c));
    estado().conversaAtual = c;
    estado().falhasDeSsh.insert(QStringLiteral("proj"));
    // Indexing alone creates an empty queue for "c1", which gives the switch something to remove.
    estado().filas[QStringLiteral("c1")];
    // A failed pass of the first account left its notice and an armed retry.
    estado().erroDeSincronia = QStringLiteral("Algumas conversas não responderam e serão tentadas de novo.");
    estado().espelho()._agendarNovaSync();
    ASSERT_TRUE(estado().espelho()._novaSyncArmada());

    aguardar(estado()._trocarDonoLocal(QStringLiteral("bia@x.com")));
    EXPECT_FALSE(estado().espelho()._novaSyncArmada());
    EXPECT_EQ(estado().espelho()._passoNovaSync(), 0);
    EXPECT_FALSE(estado().erroDeSincronia);
    // Ten seconds on the manual clock and a turn of the event loop give a retry that was still
    // armed the chance to fire.
    relogio::RelogioManual::atual()->avancar(10'000);
    girar();
    EXPECT_TRUE(servidor.pedidos().isEmpty()) << "the forgotten retry starts no pass";
    EXPECT_FALSE(Store::instancia().retratoConta());
    EXPECT_FALSE(estado().conversaAtual);
    EXPECT_TRUE(estado().conversas.isEmpty()) << "the first account's conversations leave the list";
    // The rows stay in the database under their owner; only the list in memory is emptied.
    EXPECT_TRUE(aguardar(Db::instance().getConversation(QStringLiteral("c1")))) << "but stay stored";
    EXPECT_TRUE(estado().falhasDeSsh.isEmpty());
    EXPECT_FALSE(estado().filas.contains(QStringLiteral("c1")));
}

TEST_F(Conta, ContextoDaContaRecusaResultadoDeOutraConta) {
    const ContextoDaContaApi guarda;
    estado().conta = contaDe("u1", "ana@x.com");
    const auto captura = guarda.capturar();
    // Must not throw while the account is the captured one; a throw would end the test here.
    guarda.conferir(captura);
    EXPECT_TRUE(guarda.atual(captura));
    // Signing out is enough to make a capture stale; no second account is needed.
    estado().conta.reset();
    EXPECT_FALSE(guarda.atual(captura));
    const std::pair<const char*, QString> casos[] = {
        {"pt", QStringLiteral("A conta mudou. Abra a conversa novamente.")},
        {"ja", QStringLiteral("アカウントが変わりました。会話を開き直してください。")},
        {"es", QStringLiteral("La cuenta cambió. Abre la conversación de nuevo.")},
        {"en", QStringLiteral("The account changed. Open the conversation again.")},
    };
    for (const auto& [codigo, texto] : casos) {
        Idioma::aplicar(QString::fromLatin1(codigo));
        try {
            guarda.conferir(captura);
            // Records the failure without leaving the function, so the other languages are still
            // tried and the language is reset at the end.
            ADD_FAILURE() << codigo;
        } catch (const ErroDeEstado& e) {
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(texto), -1) << codigo << " " << e.what();
        }
    }
    // The language is set for the whole process, and later tests would otherwise run in English,
    // the last one applied.
    Idioma::reiniciarParaTeste();
}

} // namespace
