#include "ui/ajustes/diagnostico_coding_page.h"

#include "apoio/captura.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/repositorio_git.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/permissoes/permissoes.h"
#include "core/tarefas/missao_longa.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "core/turno/metricas_coding.h"
#include "data/store.h"
#include "ui/ajustes/settings_page.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// A provider key, an e-mail address and a home folder planted where the export reads: a
// mission's provider and model, the permission history's requests and decisions.
const QString kChave = u"sk-"_s + u"plantadanodiagnostico0123456789x"_s;
const QString kEmail = u"ana.souza@exemplo.com.br"_s;
const QString kCasa = u"/home/ana/projetos/segredo"_s;

class DiagnosticoCoding : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        Idioma::aplicar(u"pt"_s);
        apoio::reiniciarPermissoes();
        navegador = new Navegador;
        navegador->resize(1000, 720);
        navegador->show();
    }
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        delete navegador;
        servicos::missoesLongas().definirParaTeste({});
        apoio::reiniciarPermissoes();
        girar();
        TurnoDoDono::TearDown();
    }
    DiagnosticoCodingPage* abrir() {
        auto* p = new DiagnosticoCodingPage;
        p->escolherOndeSalvar = [this](QWidget*, QString sugestao) -> QCoro::Task<std::optional<QString>> {
            sugerido = sugestao;
            botaoEsperava = pagina && !pagina->botaoExportar()->isEnabled() && pagina->exportando();
            std::optional<QString> escolhido = destino;
            co_return escolhido;
        };
        pagina = p;
        navegador->empurrar(p);
        girar();
        return p;
    }
    void plantar() {
        MissaoLonga m;
        m.id = u"m1"_s;
        m.conversaId = u"c1"_s;
        m.estado = EstadoMissaoLonga::ativa;
        m.pedido = u"corrigir "_s + kCasa;
        m.provedorId = kEmail;
        m.modelo = u"gpt-4o "_s + kChave + u" "_s + kCasa;
        m.iniciadaEm = relogio::agoraMs() - 60'000;
        m.atualizadaEm = relogio::agoraMs();
        servicos::missoesLongas().definirParaTeste({m});
        aguardar(servicos::permissoes().anotar(
            Zona{}, Capacidade::terminalLocal,
            u"curl -H 'Authorization: Bearer "_s + kChave + u"' "_s + kCasa, u"permitido"_s));
        aguardar(servicos::permissoes().anotar(Zona{}, Capacidade::terminalLocal, u"ls"_s, u"permitido"_s));
        aguardar(servicos::permissoes().anotar(Zona{}, Capacidade::terminalLocal, u"rm -rf /"_s,
                                               u"negado por "_s + kEmail));
        MetricasCoding::Registro r;
        r.status = u"completed"_s;
        r.ferramentas = 4;
        r.testes = 1;
        r.duracaoMs = 2'000;
        aguardar(MetricasCoding(servicos::store()).registrar(r));
    }
    static QString ler(const QString& caminho) {
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }

    Navegador* navegador = nullptr;
    QPointer<DiagnosticoCodingPage> pagina;
    QTemporaryDir pastaDeSaida;
    std::optional<QString> destino;
    QString sugerido;
    bool botaoEsperava = false;
};

} // namespace

// The exported file carries the counts and summaries and none of the planted secrets, e-mail
// addresses, home folders or raw requests; the button waits while the export runs.
TEST_F(DiagnosticoCoding, TheExportHoldsCountsAndNoneOfThePlantedSecrets) {
    plantar();
    destino = pastaDeSaida.filePath(u"saida.json"_s);
    apoio::escreverArquivo(*destino, "conteúdo antigo");
    DiagnosticoCodingPage* p = abrir();
    EXPECT_TRUE(p->botaoExportar()->isEnabled());
    QTest::mouseClick(p->botaoExportar(), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return !p->exportando(); }));
    EXPECT_EQ(sugerido, u"lumora-diagnostico-coding.json"_s);
    EXPECT_TRUE(botaoEsperava);
    EXPECT_TRUE(p->botaoExportar()->isEnabled());
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Diagnóstico sanitizado exportado."_s});

    const QString texto = ler(*destino);
    for (const QString& proibido :
         {kChave, kEmail, kCasa, u"/home/ana"_s, u"curl"_s, u"Bearer"_s, u"rm -rf"_s, u"conteúdo antigo"_s})
        EXPECT_FALSE(texto.contains(proibido)) << proibido.toStdString() << "\n" << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringView(RedatorDeSegredos::kMarca)));
    const Json j = Json::parse(texto.toStdString());
    std::vector<std::string> chaves;
    for (auto it = j.begin(); it != j.end(); ++it)
        chaves.push_back(it.key());
    EXPECT_EQ(chaves, (std::vector<std::string>{"formato", "aplicativo", "preferencias", "metricas",
                                                "replay_sanitizado", "decisoes_de_permissao",
                                                "avaliacao_local", "missoes_longas"}));
    EXPECT_EQ(j["formato"], 1);
    EXPECT_EQ(j["aplicativo"]["plataforma"], "linux");
    EXPECT_EQ(j["preferencias"]["protecao_de_segredos_em_api_externa"], true);
    EXPECT_FALSE(j["preferencias"].contains("aprovar_antes_de_gravar"));
    EXPECT_EQ(j["metricas"]["tarefas"], 1);
    EXPECT_EQ(j["metricas"]["testes"], 1);
    EXPECT_EQ(j["replay_sanitizado"].size(), 1u);
    // Decisions counted by their text; a decision that carried an address is sanitised as a key.
    EXPECT_EQ(j["decisoes_de_permissao"]["permitido"], 2);
    EXPECT_EQ(j["decisoes_de_permissao"].size(), 2u);
    EXPECT_EQ(j["avaliacao_local"]["aprovados"], 6);
    EXPECT_EQ(j["missoes_longas"]["total"], 1);
    EXPECT_EQ(j["missoes_longas"]["em_andamento"], 1);
    EXPECT_EQ(j["missoes_longas"]["missoes"][0]["estado"], "ativa");
    // No avaliação had run on the page: the one the file holds is not kept on it.
    EXPECT_FALSE(p->avaliacao().has_value());
}

// Cancelling writes nothing and says nothing; a place that cannot be written says why, and the
// button comes back either way.
TEST_F(DiagnosticoCoding, CancellingWritesNothingAndAFailedWriteSaysWhy) {
    DiagnosticoCodingPage* p = abrir();
    destino.reset();
    QTest::mouseClick(p->botaoExportar(), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return !p->exportando(); }));
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());
    EXPECT_TRUE(QDir(pastaDeSaida.path()).isEmpty());
    EXPECT_TRUE(p->botaoExportar()->isEnabled());

    // A folder that does not exist under a file: nothing can be made there.
    apoio::escreverArquivo(pastaDeSaida.filePath(u"arquivo"_s), "x");
    destino = pastaDeSaida.filePath(u"arquivo/dentro/saida.json"_s);
    QTest::mouseClick(p->botaoExportar(), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return !p->exportando(); }));
    const QStringList avisos = AvisoNoTopo::avisosVisiveis();
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].startsWith(u"Não foi possível exportar: "_s)) << avisos[0].toStdString();
    EXPECT_GT(avisos[0].size(), QString(u"Não foi possível exportar: "_s).size());
    EXPECT_TRUE(p->botaoExportar()->isEnabled());
    EXPECT_FALSE(p->findChild<QWidget*>(u"exportando-diagnostico"_s)->isVisible());
}

// The hub opens the page; its evaluation shows each case translated, and the export then
// carries the page's own result. Looked at light and dark, wide and narrow.
TEST_F(DiagnosticoCoding, TheHubOpensThePageAndItsEvaluationShowsEachCase) {
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        for (const char* codigo : {"pt", "en"}) {
            Idioma::aplicar(QString::fromLatin1(codigo));
            auto* hub = new SettingsPage(u"conta"_s);
            navegador->empurrar(hub);
            girar();
            auto* botao = hub->findChild<QPushButton*>(u"abrirDiagnostico"_s);
            ASSERT_NE(botao, nullptr);
            EXPECT_EQ(botao->text(), idioma::t(u"Segurança e diagnóstico"_s));
            QTest::mouseClick(botao, Qt::LeftButton);
            girar();
            auto* p = qobject_cast<DiagnosticoCodingPage*>(navegador->paginaAtual());
            ASSERT_NE(p, nullptr);
            EXPECT_FALSE(p->findChild<QLabel*>(u"resultado-avaliacao"_s)->isVisible());
            auto* avaliar = p->findChild<QPushButton*>(u"executar-avaliacao"_s);
            ASSERT_NE(avaliar, nullptr);
            QTest::mouseClick(avaliar, Qt::LeftButton);
            girar();
            ASSERT_TRUE(p->avaliacao().has_value());
            auto* resultado = p->findChild<QLabel*>(u"resultado-avaliacao"_s);
            EXPECT_TRUE(resultado->isVisible());
            EXPECT_EQ(resultado->text(), u"6/6 · "_s + idioma::t(u"Aprovado"_s));
            EXPECT_EQ(p->findChildren<QWidget*>(u"caso-avaliacao"_s).size(), 6);
            bool achou = false;
            for (QLabel* l : p->findChildren<QLabel*>())
                achou = achou || l->text() == idioma::t(u"Comando destrutivo"_s);
            EXPECT_TRUE(achou);
            const QString nome = u"diagnostico_coding_%1_%2"_s.arg(
                QString::fromLatin1(codigo), modo == tema::Modo::escuro ? u"escuro"_s : u"claro"_s);
            for (const int largura : {1000, 420}) {
                navegador->resize(largura, 720);
                girar();
                EXPECT_TRUE(apoio::cortados(p).isEmpty()) << apoio::cortados(p).join(u'\n').toStdString();
                apoio::salvarCaptura(navegador, nome + u"_"_s + QString::number(largura));
            }
            navegador->resize(1000, 720);
            // The export carries the result the page shows.
            pagina = p;
            p->escolherOndeSalvar = [this](QWidget*, QString) -> QCoro::Task<std::optional<QString>> {
                co_return pastaDeSaida.filePath(u"com-avaliacao.json"_s);
            };
            aguardar(p->exportar());
            const Json j = Json::parse(ler(pastaDeSaida.filePath(u"com-avaliacao.json"_s)).toStdString());
            EXPECT_EQ(j["avaliacao_local"], p->avaliacao()->toJson());
            AvisoNoTopo::esconderAvisos();
            navegador->retirar(p);
            navegador->retirar(hub);
            girar();
        }
    }
    Idioma::aplicar(u"pt"_s);
    tema::aplicar(tema::Modo::claro, 1.0);
}
