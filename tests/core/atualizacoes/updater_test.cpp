/*
 * Checks how the program learns of a newer build and tells the person about it once. The fixture's
 * tests script a manifest on a simulated server, let an Updater read it, then look at the
 * updater's state, the notices that reached the test bus and the number of requests. The installed
 * build is 1012, and every manifest code is judged against it. The store, log and notices are
 * reached through servicos and not owned by an Updater, which lets one test replace the updater as
 * a restart would. Parsing and address building are tested without a server.
 */
#include "core/atualizacoes/updater.h"

#include "apoio/avisos_do_processo.h"
#include "apoio/servico_de_avisos_falso.h"
#include "apoio/servidor_simulado.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/atualizacoes/historico_atualizacoes.h"
#include "core/avisos/avisos_desktop.h"
#include "core/avisos/notificacoes.h"
#include "core/diagnostico/log_local.h"
#include "data/store.h"
#include "plataforma/pacote.h"

#include <QFile>
#include <gtest/gtest.h>

using apoio::Roteiro;

namespace {

// Used both for the scripted route and for the address given to the updater. The history test's
// page paths are in the same folder, so they must change with it.
const QString kManifesto = QStringLiteral("/dl/abc/linux/update-linux.json");

// The updater's host: the test's store, the notices on the test bus and the local log.
class ObjetosDaAtualizacao final : public AnfitriaoDaAtualizacao {
public:
    // Looked up at each call and not kept, so the store reopened by the restart test is the one
    // used from then on.
    Store& store() override { return servicos::store(); }
    LogLocal& log() override { return servicos::log(); }
    Notificacoes& notificacoes() override { return servicos::notificacoes(); }
};

class Atualizacao : public apoio::ComAvisosNoBarramento {
protected:
    void SetUp() override {
        ComAvisosNoBarramento::SetUp();
        apoio::refazerNotificacoes();
        apoio::abrirStoreDeTeste();
        // Fixes the installed build for the comparisons: 1013 is newer, 1012 the same, 1000 older.
        plataforma::definirPacoteParaTeste(plataforma::InformacaoDoPacote{u"1.2.0"_qs, u"1012"_qs});
        u.definirEnderecoDoManifesto(QUrl(servidor.url() + kManifesto));
    }
    void TearDown() override {
        // Removes the package set for the test, which would otherwise remain for the tests that
        // follow.
        plataforma::definirPacoteParaTeste(std::nullopt);
        ComAvisosNoBarramento::TearDown();
    }
    void manifesto(const QByteArray& corpo, int status = 200) {
        servidor.roteirizar("GET", kManifesto, Roteiro::json(status, corpo));
    }
    // Checks, then lets the detached notice finish.
    void verificar() { verificar(u); }
    void verificar(Updater& atualizador) {
        apoio::aguardar(atualizador.verificarEBaixar());
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        // The condition is never true, so this waits out its full limit. That gives an unwanted
        // second notice time to arrive before a test asserts there is none.
        apoio::girarAte([] { return false; }, 150);
    }

    // Declared before `u`, which is built from it, so it is also destroyed after `u`.
    ObjetosDaAtualizacao objetos;
    Updater u{objetos};
    apoio::ServidorSimulado servidor;
};

} // namespace

TEST(Manifesto, LeCamposENotasDetalhadas) {
    const auto info = UpdateInfo::fromJson(json::ler(std::string_view(R"({
        "version_code": 1013.9, "version_name": 2, "notes": "curtas", "obrigatoria": true,
        "details": [{"title": "  Novidades ", "itens": [" a ", "", 3]}, {"titulo": "Vazia", "itens": []},
                    {"itens": ["sem título"]}, "x"],
        "variantes": {"x64": {"url": "u"}}, "sha256": "ABC", "tamanho": 10})")));
    // The fraction is cut, not rounded: 1013.9 gives 1013. The name, by contrast, accepts a number
    // and turns it into text.
    EXPECT_EQ(info.versionCode, 1013);
    EXPECT_EQ(info.versionName, u"2");
    EXPECT_EQ(info.notas, u"curtas");
    EXPECT_TRUE(info.obrigatoria);
    ASSERT_EQ(info.secoes.size(), 1);
    // Only the first of the four sections remains: the others have no items, no title, or are not
    // objects. Its items are trimmed, the empty one is dropped and the number 3 becomes text.
    EXPECT_EQ(info.secoes[0], (SecaoDetalhesLancamento{u"Novidades"_qs, {u"a"_qs, u"3"_qs}}));
    EXPECT_EQ(UpdateInfo::fromJson(json::ler(std::string_view(R"({"notas": "pt", "notes": "en"})"))).notas,
              u"pt");

    // A wrong type in any of these fields rejects the whole manifest, even a code that is a number
    // written as text.
    for (const char* invalido : {R"({"version_code": "12"})", R"({"tamanho": "1"})", R"({"obrigatoria": 1})",
                                 R"({"variantes": []})", R"({"variantes": {"a": 1}})"}) {
        SCOPED_TRACE(invalido);
        EXPECT_ANY_THROW(UpdateInfo::fromJson(json::ler(std::string_view(invalido))));
    }
}

TEST(EnderecosDaAtualizacao, ManifestoPaginaEHistorico) {
    const QUrl m = Updater::enderecoPadraoDoManifesto();
    EXPECT_TRUE(m.toString().endsWith(
        u"/dl/5c0e9b7a3d1f8e4a6b2c0d9e7f1a3b5c8d6e4f2a0b9c7d5e/linux/update-linux.json"));
    EXPECT_EQ(m.scheme(), u"https");
    HistoricoAtualizacoes h(QUrl(u"https://h/dl/s/linux/update-linux.json"_qs));
    // Page files are numbered from 1, so 0 gives the first page, while 3 stays 3. The last segment
    // of the manifest's address is replaced by the page's path.
    EXPECT_EQ(h.urlDaPagina(0), QUrl(u"https://h/dl/s/linux/historico/pagina-1.json"_qs));
    EXPECT_EQ(h.urlDaPagina(3), QUrl(u"https://h/dl/s/linux/historico/pagina-3.json"_qs));
}

TEST_F(Atualizacao, VersaoMaiorAvisaUmaVezTambemDepoisDeReiniciar) {
    manifesto(R"({"version_code": 1013, "version_name": "1.3.0", "notas": "n"})");
    verificar();
    EXPECT_EQ(u.fase(), UpdateFase::parado);
    EXPECT_TRUE(u.versaoNova());
    ASSERT_TRUE(u.info());
    EXPECT_EQ(u.info()->versionName, u"1.3.0");
    ASSERT_TRUE(apoio::girarAte([&] { return servico.avisos.size() == 1; }));
    EXPECT_EQ(servico.avisos[0].titulo, u"Chat Lumora IA 1.3.0 chegou");
    EXPECT_EQ(servico.avisos[0].corpo, u"Clique para baixar a versão nova.");
    EXPECT_TRUE(servico.avisos[0].acoes.contains(u"Baixar"_qs));
    // The announced code is saved in the store. This is what keeps the later checks quiet, even
    // from a new updater.
    EXPECT_EQ(servicos::store().versaoNovaAvisada(), 1013);
    const auto pedido = servidor.pedidosEm(kManifesto).first();
    EXPECT_EQ(pedido.cabecalho("User-Agent"), QByteArray("ChatLumoraIA/0.0.0"));

    verificar();
    // A restart: the store opens again from the same file, and a fresh updater checks.
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    apoio::aguardar(servicos::store().init());
    // This updater has no memory of the first one and still finds the version new, but the store
    // already holds 1013, so no second notice goes out.
    Updater depois{objetos};
    depois.definirEnderecoDoManifesto(QUrl(servidor.url() + kManifesto));
    verificar(depois);
    EXPECT_TRUE(depois.versaoNova());
    EXPECT_EQ(servico.avisos.size(), 1);
    // Three requests for one notice: each check did read the manifest, so the silence does not
    // come from a skipped check.
    EXPECT_EQ(servidor.pedidosEm(kManifesto).size(), 3);

    // The button of the notice opens the download page, through the updater that gave it.
    QList<QUrl> abertas;
    u.abrirNoNavegador = [&](QUrl url) {
        abertas.append(url);
        // Returning false plays a browser that could not be opened, which must end in the error
        // checked below.
        return false;
    };
    servico.acionar(servico.avisos[0].id, u"botao-0"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return u.erro().has_value(); }));
    EXPECT_EQ(abertas, QList<QUrl>{Updater::paginaDeDownload()});
    EXPECT_TRUE(u.erro()->startsWith(u"não consegui abrir a página da versão nova: "));
}

TEST_F(Atualizacao, MesmoCodigoOuManifestoRuimNaoAvisam) {
    manifesto(R"({"version_code": 1012, "version_name": "1.2.0"})");
    verificar();
    EXPECT_FALSE(u.versaoNova());
    ASSERT_TRUE(u.info());

    // Dismissed before the bad replies, to show that a rejected manifest and a 404 leave the
    // dismissal as well as the information untouched.
    u.dispensar();
    manifesto(R"({"version_code": "12"})");
    verificar();
    EXPECT_EQ(u.info()->versionCode, 1012) << "a text code leaves the previous information";
    EXPECT_EQ(u.fase(), UpdateFase::parado);
    EXPECT_TRUE(u.dispensada());

    manifesto(R"({"error": "x"})", 404);
    verificar();
    EXPECT_EQ(u.info()->versionCode, 1012);
    EXPECT_FALSE(u.erro()) << "a failed read is silent";

    manifesto(R"({"version_code": 1012})");
    verificar();
    EXPECT_TRUE(u.dispensada()) << "the same code keeps the dismissal";
    // An older code is different enough to clear the dismissal, but 1000 is below 1012, so it is
    // not a new version.
    manifesto(R"({"version_code": 1000})");
    verificar();
    EXPECT_FALSE(u.dispensada()) << "another code clears it";
    EXPECT_FALSE(u.versaoNova())
        << "codes are compared with the whole build number, not the last three digits";
    EXPECT_TRUE(servico.avisos.isEmpty());
    EXPECT_EQ(servicos::store().versaoNovaAvisada(), 0);
}

TEST_F(Atualizacao, VigiaChecaACada60sEInstalarEsperaOTrabalho) {
    relogio::RelogioManual& r = relogio::RelogioManual::instalar();
    manifesto(R"({"version_code": 1})");
    u.vigiar();
    // One millisecond short of the 60 seconds: starting the watch makes no request by itself.
    r.avancar(59'999);
    EXPECT_TRUE(servidor.pedidosEm(kManifesto).isEmpty());
    r.avancar(1);
    ASSERT_TRUE(apoio::girarAte(
        [&] { return servidor.pedidosEm(kManifesto).size() == 1 && u.fase() == UpdateFase::parado; }));

    bool ocupado = true;
    u.trabalhoEmCurso = [&] { return ocupado; };
    apoio::aguardar(u.instalar());
    EXPECT_TRUE(u.instalacaoAdiada());
    // Stops the periodic check, so the next request can come only from the postponed installation.
    u.pararDeVigiar();
    r.avancar(3'000);
    EXPECT_EQ(servidor.pedidosEm(kManifesto).size(), 1);
    ocupado = false;
    // Once the work is over, the postponed installation tries again by itself and reads the
    // manifest first, which is the second request. Code 1 is below 1012, so it ends idle with
    // nothing to install.
    r.avancar(1'000);
    ASSERT_TRUE(apoio::girarAte(
        [&] { return servidor.pedidosEm(kManifesto).size() == 2 && u.fase() == UpdateFase::parado; }));
    EXPECT_FALSE(u.instalacaoAdiada());
    relogio::RelogioManual::desinstalar();
}

TEST_F(Atualizacao, HistoricoPorPagina) {
    servidor.roteirizar("GET", u"/dl/abc/linux/historico/pagina-1.json"_qs, Roteiro::json(200, R"({
        "versoes": [{"quando": 1780000000, "version_name": "1.3.0", "version_code": 1013, "notes": " n ",
                     "detalhes": [{"titulo": "T", "itens": ["i"]}]}, 5],
        "plataforma": "linux"})"));
    servidor.roteirizar("GET", u"/dl/abc/linux/historico/pagina-2.json"_qs, Roteiro::json(200, R"([1])"));
    servidor.roteirizar("GET", u"/dl/abc/linux/historico/pagina-3.json"_qs,
                        Roteiro::json(200, R"({"versoes": [{"version_code": "x"}]})"));
    HistoricoAtualizacoes h(QUrl(servidor.url() + kManifesto));
    const auto pagina = apoio::aguardar(h.carregar(0));
    // The stray 5 among the versions is skipped, leaving one. The reply gives no totals, so the
    // counts below are filled in from what was read.
    ASSERT_EQ(pagina.versoes.size(), 1);
    EXPECT_EQ(pagina.porPagina, 1);
    EXPECT_EQ(pagina.total, 1);
    EXPECT_EQ(pagina.totalPaginas, 1);
    EXPECT_EQ(pagina.plataforma, u"linux");
    EXPECT_EQ(pagina.versoes[0].notas, u"n");
    EXPECT_EQ(pagina.versoes[0].quando.toSecsSinceEpoch(), 1780000000);
    EXPECT_EQ(pagina.versoes[0].detalhes.size(), 1);
    EXPECT_EQ(servidor.pedidosEm(u"/dl/abc/linux/historico/pagina-1.json"_qs).first().cabecalho("Accept"),
              QByteArray("application/json"));

    // Page 2 is a list where an object is expected.
    EXPECT_THROW(apoio::aguardar(h.carregar(2)), json::ErroDeFormato);
    // A version whose code is text fails the whole page, unlike the stray 5, which was only
    // skipped.
    EXPECT_ANY_THROW(apoio::aguardar(h.carregar(3)));
    try {
        // No reply is scripted for page 9, so the server answers 404, and the status must appear
        // in the message.
        apoio::aguardar(h.carregar(9));
        ADD_FAILURE() << "a missing page must fail";
    } catch (const FalhaDaAtualizacao& e) {
        EXPECT_EQ(e.mensagem(), u"histórico respondeu 404");
    }
}
