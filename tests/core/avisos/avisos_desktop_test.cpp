/*
 * Drives AvisosDesktop against a fake host and checks what is sent, what stays active and what a
 * click runs. A notice travels through CanalDeMetodos to the handler that HostFalso installs,
 * which records the call and then answers it; a click comes back through invocarNoApp with an id
 * and a marca. The fixture resets the method channels around each test, because the handler points
 * into a HostFalso that lives only as long as its test.
 */
#include "core/avisos/avisos_desktop.h"

#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "apoio/canais_de_teste.h"
#include "plataforma/canal_de_metodos.h"

#include <gtest/gtest.h>

namespace {

// The host's side of "lumora/avisos_com_foto", recording every call and answering as told.
struct HostFalso {
    QList<QPair<QString, Json>> chamadas;
    // Sent back for mostrar; the tests treat true as shown, and both null and false as refused.
    Json resposta = true;
    // While this points to a signal, mostrar waits for it before answering. The signal belongs to
    // the test.
    espera_com_prazo::Gatilho* segurar = nullptr;
    HostFalso() {
        canal().definirManipuladorDoHost([this](QString metodo, Json a) -> QCoro::Task<Json> {
            chamadas.append({metodo, a});
            // The call is recorded before the wait, so a notice held here already appears in
            // chamadas.
            if (segurar && metodo == u"mostrar") co_await espera_com_prazo::proximo(*segurar);
            co_return metodo == u"mostrar" ? resposta : Json();
        });
    }
    static CanalDeMetodos& canal() { return CanalDeMetodos::de(u"lumora/avisos_com_foto"_qs); }
    QStringList metodos() const {
        QStringList r;
        for (const auto& c : chamadas)
            r << c.first;
        return r;
    }
    // The person clicks the host's notice.
    void clicar(int id, const QString& marca) {
        apoio::aguardar(canal().invocarNoApp(u"abrir"_qs, Json{{"id", id}, {"marca", json::js(marca)}}));
    }
};

class AvisosDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::refazerCanaisDeMetodos();
    }
    void TearDown() override { apoio::refazerCanaisDeMetodos(); }
    bool mostrar(int id, std::function<void()> tocar = {}) {
        return apoio::aguardar(a.mostrar(std::move(tocar), id, u"/tmp/a.png"_qs, u"corpo"_qs, u"titulo"_qs));
    }
    AvisosDesktop a;
};

} // namespace

TEST_F(AvisosDesktopTest, ShowsThroughTheHostAndRunsTheNewestNoticesClick) {
    HostFalso host;
    int toques = 0;
    EXPECT_TRUE(mostrar(5001, [&] { toques += 1; }));
    ASSERT_EQ(host.chamadas.size(), 1);
    const Json& m = host.chamadas[0].second;
    EXPECT_EQ(m["id"], 5001);
    EXPECT_EQ(m["titulo"], "titulo");
    EXPECT_EQ(m["texto"], "corpo");
    EXPECT_EQ(m["imagem"], "/tmp/a.png");
    EXPECT_EQ(json::qs(m["marca"]).size(), 36);
    EXPECT_TRUE(json::qs(m["xml"]).startsWith(u"<toast>"));
    const QString primeira = json::qs(m["marca"]);

    // Showing the same id again gives it a new marca, which is what tells the two notices apart.
    EXPECT_TRUE(mostrar(5001, [&] { toques += 10; }));
    const QString segunda = json::qs(host.chamadas[1].second["marca"]);
    host.clicar(5001, primeira); // an older notice of the same id
    EXPECT_EQ(toques, 0);
    host.clicar(5001, segunda);
    host.clicar(5001, segunda); // the notice stays active
    // The first callback adds 1 and the second adds 10, so 20 means two runs of the second and
    // none of the first.
    EXPECT_EQ(toques, 20);
}

TEST_F(AvisosDesktopTest, RefusedOrUnservedNoticesAskForThePlainFallback) {
    EXPECT_FALSE(mostrar(7)); // nobody serves the channel
    EXPECT_EQ(a.quantidadeAtivosParaTeste(), 0);
    HostFalso host;
    host.resposta = nullptr;
    EXPECT_FALSE(mostrar(7));
    host.resposta = false;
    EXPECT_FALSE(mostrar(8));
    EXPECT_EQ(a.quantidadeAtivosParaTeste(), 0);
    // A relative image path raises an error instead of returning false, so the caller cannot
    // mistake it for a refusal by the host.
    try {
        apoio::aguardar(a.mostrar({}, 9, u"relativo.png"_qs, u"c"_qs, u"t"_qs));
        ADD_FAILURE() << "aceitou caminho relativo";
    } catch (const ErroDeArgumento& e) {
        EXPECT_EQ(e.mensagem(), u"Avatar precisa ser um arquivo local");
    }
}

TEST_F(AvisosDesktopTest, The129thNoticeRemovesTheOldestFromTheHost) {
    HostFalso host;
    for (int id = 1; id <= 128; ++id)
        ASSERT_TRUE(mostrar(id));
    // Forgets the first 128 calls, leaving just those the 129th notice causes.
    host.chamadas.clear();
    EXPECT_TRUE(mostrar(129));
    // The oldest notice, id 1, is removed before the new one is shown, so the active count stays
    // at 128.
    EXPECT_EQ(host.metodos(), (QStringList{u"limpar"_qs, u"mostrar"_qs}));
    EXPECT_EQ(host.chamadas[0].second, 1);
    EXPECT_EQ(a.quantidadeAtivosParaTeste(), 128);
}

TEST_F(AvisosDesktopTest, ClearingAllDropsQueuedNoticesAndClearsEveryIdThenTheAccount) {
    HostFalso host;
    espera_com_prazo::Gatilho solta;
    host.segurar = &solta;
    auto primeiro = a.mostrar({}, 1, u"/tmp/a.png"_qs, u"c"_qs, u"t"_qs); // held inside the host
    auto segundo = a.mostrar({}, 2, u"/tmp/a.png"_qs, u"c"_qs, u"t"_qs);  // queued behind it
    auto limpeza = a.limparTudo();
    // Cleared before the release, so that any later mostrar would answer at once instead of
    // waiting for a signal that is not emitted again.
    host.segurar = nullptr;
    Q_EMIT solta.disparou();
    EXPECT_TRUE(apoio::aguardar(std::move(primeiro)));
    EXPECT_TRUE(apoio::aguardar(std::move(segundo))); // stale: nothing more to show
    apoio::aguardar(std::move(limpeza));
    // A single mostrar shows that the queued notice never reached the host, although its task also
    // returned true.
    EXPECT_EQ(host.metodos(), (QStringList{u"mostrar"_qs, u"limpar"_qs, u"limpar"_qs, u"limparConta"_qs}));
    EXPECT_EQ(a.quantidadeAtivosParaTeste(), 0);
}
