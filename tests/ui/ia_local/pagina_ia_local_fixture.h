/*
 * Gives each test a fresh local AI service whose files, host, hardware readings and engine are all
 * substitutes, and opens the page on top of it. SetUp configures the service but starts nothing; a
 * test writes model files, calls abrir, then drives the page's widgets by object name. What the
 * service asks of its host lands in estado, while what the page asks of the chat lands in gravado,
 * so a test can tell the two apart. The page holds a raw pointer to the service and must be
 * destroyed before it.
 */
#pragma once

// The local AI page's test fixture: a service of its own on temporary folders, the stand-in
// engine under the name the identity check expects, a fake central state and a recorded chat.

#include "ui/ia_local/ia_local_page.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/captura.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/vigia_da_interface.h"
#include "core/app_state/servicos.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "equipe/equipe_estado.h"
#include "ia_local/ia_local.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/ia_local/estado_visivel.h"
#include "ui/ia_local/selo_da_ia_local.h"

#include <QCoro/QCoroTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// 1024³ bytes, typed qint64 because 2 * GiB (2,147,483,648) already exceeds a 32-bit int.
constexpr qint64 GiB = 1'073'741'824;

// The central state's providers and conversations, in memory.
struct EstadoFalso {
    QList<ProviderProfile> perfis;
    std::optional<QString> ativo;
    // Keeps the last value given to instalarDesvio, reachable by a test even though the service
    // owns the host.
    AnfitriaoDaIaLocal::Desvio desvio;
};

// The service owns this object, so the data sits outside it, behind a reference: the EstadoFalso
// must outlive the service.
class AnfitriaoFalso final : public AnfitriaoDaIaLocal {
public:
    explicit AnfitriaoFalso(EstadoFalso& e) : _e(e) {}
    QList<ProviderProfile> perfis() const override { return _e.perfis; }
    // Replaces by id, then appends: with profiles a, b, saving a leaves b, a. A new id is simply
    // added.
    QCoro::Task<> salvarPerfil(ProviderProfile p) override {
        _e.perfis.removeIf([&](const ProviderProfile& q) { return q.id == p.id; });
        _e.perfis.append(p);
        co_return;
    }
    // An unknown id changes nothing. The active provider is left as it was, even when its own
    // profile is the one removed.
    QCoro::Task<> removerPerfil(QString id) override {
        _e.perfis.removeIf([&](const ProviderProfile& p) { return p.id == id; });
        co_return;
    }
    void guardarChaveDaSessao(const QString&, const QString&) override {}
    void esquecerChaveDaSessao(const QString&) override {}
    void marcarQueSaiDoAr(const QString&) override {}
    std::optional<QString> provedorAtivo() const override { return _e.ativo; }
    std::optional<ProviderProfile> motorDeReserva() const override { return std::nullopt; }
    // Takes the id as given, without looking it up in perfis.
    QCoro::Task<> ativarProvedor(QString id) override {
        _e.ativo = id;
        co_return;
    }
    QCoro::Task<> realocarConversasDoLocal(QString, QString) override { co_return; }
    QStringList conversasDoProvedor(const QString&) const override { return {}; }
    void definirAvisoDoMotor(const QString&, const QString&) override {}
    void instalarDesvio(Desvio d) override { _e.desvio = std::move(d); }
    std::optional<QString> contaAtual() const override { return std::nullopt; }

private:
    EstadoFalso& _e;
};

// What the page did in the chat.
struct ChatGravado {
    // Input rather than a record: the test sets it, and conversaAberta reads it at call time.
    std::optional<QString> conversa;
    QStringList trocas;
    QStringList avisosDispensados;
    QStringList ativados;
};

class PaginaIaLocal : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::refazerIdioma();
        AvisoNoTopo::esconderAvisos();
        // The settings tab's statistics switch reads the settings store's preference.
        apoio::abrirStoreDeTeste();
        // The folder must exist before arquivo() runs, since opening a QFile does not create
        // directories.
        QDir().mkpath(modelos());
        ia = std::make_unique<IaLocal>(std::make_unique<AnfitriaoFalso>(estado),
                                       _raiz.filePath(u"suporte/ia_local"_s));
        // Points the home folder inside the temporary root, so these known folders do not lead to
        // the real home.
        PastasConhecidas p;
        p.home = _raiz.filePath(u"casa"_s);
        ia->pastasConhecidas = p;
        ia->config.pastaDeModelos = modelos();
        ia->motor.intervaloDaSondagem = 20ms;
        ia->motor.gracaAoParar = 2s;
        ia->passoDoDesvio = 10ms;
        // No catalogue service: the catalogue built into the application.
        ia->buscadorDoCatalogo = [](QString) -> QCoro::Task<std::optional<QString>> {
            co_return std::nullopt;
        };
        ia->executarDaAnalise = [](QString, QStringList) -> QCoro::Task<std::optional<QString>> {
            co_return std::nullopt;
        };
        // Only these two paths have content; any other reads as absent. meminfo is read on each
        // call, so a test may change it after SetUp.
        ia->lerDaAnalise = [this](QString caminho) -> std::optional<QString> {
            if (caminho == u"/proc/meminfo"_s) return meminfo;
            if (caminho == u"/proc/cpuinfo"_s) return u"model name : Processador de Teste\nprocessor : 0\n"_s;
            return std::nullopt;
        };
        // The stand-in engine under the name the identity check expects.
        const QString pasta = _raiz.filePath(u"motor"_s);
        QDir().mkpath(pasta);
        // Built beside this program (tests/CMakeLists.txt).
        const QString falso = QCoreApplication::applicationDirPath() + u"/motor_falso"_s;
        ASSERT_TRUE(QFileInfo::exists(falso)) << falso;
        QFile::link(falso, pasta + u"/llama-server"_s);
        roteiro("");
        // The environment belongs to the whole process, so TearDown has to unset this before
        // another test runs.
        qputenv("LUMORA_LLAMA_SERVER", QFile::encodeName(pasta + u"/llama-server"_s));
    }
    // The order matters: the page goes first because it points at the service, then the shutdown
    // is awaited while the service still exists, and only then is it destroyed. The theme is
    // process-wide, hence the return to light.
    void TearDown() override {
        pagina.reset();
        if (ia) apoio::aguardar(ia->encerrar());
        ia.reset();
        qunsetenv("LUMORA_LLAMA_SERVER");
        AvisoNoTopo::esconderAvisos();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    QString modelos() const { return _raiz.filePath(u"modelos"_s); }
    QString registroDoChat() const { return _raiz.filePath(u"chat.txt"_s); }
    // Replaces the whole previous text; the file sits in the same folder as the engine link.
    void roteiro(const QByteArray& texto) {
        QFile r(_raiz.filePath(u"motor/roteiro.txt"_s));
        ASSERT_TRUE(r.open(QIODevice::WriteOnly | QIODevice::Truncate));
        r.write(texto);
    }
    // tamanho is the full file size, including the four-byte GGUF magic: 1000 gives 4 + 996 bytes.
    // The content is built in memory, so large sizes cost that much RAM and disk. EXPECT is used
    // because ASSERT cannot return from a function that yields a value.
    QString arquivo(const QString& nome, qint64 tamanho = 1000) {
        const QString c = QDir(modelos()).filePath(nome);
        QFile f(c);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("GGUF" + QByteArray(tamanho - 4, 'x'));
        return c;
    }
    ChatDaIaLocal chat() {
        ChatDaIaLocal c;
        c.perfil = [this](const QString& id) -> std::optional<ProviderProfile> {
            for (const ProviderProfile& p : estado.perfis)
                if (p.id == id) return p;
            return std::nullopt;
        };
        c.conversaAberta = [this] { return gravado.conversa; };
        // Records "provider/model" and leaves gravado.conversa unchanged.
        c.trocarConversa = [this](QString provedor, QString modelo) -> QCoro::Task<> {
            gravado.trocas << provedor + u"/"_s + modelo;
            co_return;
        };
        c.dispensarAvisoDoMotor = [this](const QString& id) { gravado.avisosDispensados << id; };
        // Goes to gravado.ativados, not estado.ativo, which only the host's ativarProvedor sets.
        c.ativarProvedor = [this](QString id) -> QCoro::Task<> {
            gravado.ativados << id;
            co_return;
        };
        return c;
    }
    void abrir(AbaDaIaLocal aba = AbaDaIaLocal::visao, bool carregar = false) {
        pagina =
            std::make_unique<IaLocalPage>(aba, carregar, ia.get(), chat(), nullptr, servicos_ui::avisos(),
                                          [this]() -> EquipeEstado& { return equipes; });
        pagina->resize(1100, 900);
        pagina->show();
        pagina->redesenhar();
    }
    // Falls back to the whole page for elements outside the current tab, and gives nullptr when
    // neither search finds one.
    template <typename T = QWidget> T* achar(const QString& chave) const {
        // The current tab's copy first: both tabs may hold an element of the same key.
        if (auto* atual = pagina->findChild<QScrollArea*>(u"ia-local-conteudo-"_s +
                                                          IaLocalPage::nomeDaAba(pagina->abaAtual())))
            if (T* w = atual->findChild<T*>(chave)) return w;
        return pagina->findChild<T*>(chave);
    }
    // Returns an empty string while the label is absent, unlike the two helpers below, which
    // expect their widget or leave the check to the caller.
    QString estadoNoCabecalho() const {
        auto* r = achar<RotuloLimitado>(u"ia-local-estado"_s);
        return r ? r->textoInteiro() : QString();
    }
    QString textoDoInterruptor() const { return achar<QLabel>(u"ia-local-interruptor-texto"_s)->text(); }
    Interruptor* interruptor() const { return achar<Interruptor>(u"ia-local-ativar"_s); }
    // Runs the event loop for up to 30 seconds. A failed ASSERT leaves only this helper, so the
    // calling test carries on with the failure recorded.
    void esperarLivre() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pagina->ocupado(); }, 30'000));
        pagina->redesenhar();
    }
    // Needs abrir() first, since the switch is looked up in the page. The model file is written
    // before the service starts.
    void ligarComModelo() {
        arquivo(u"Qwen3-4B-Q4_K_M.gguf"_s);
        apoio::aguardar(ia->iniciar());
        interruptor()->click();
        esperarLivre();
        ASSERT_EQ(ia->motor.estado(), EstadoDoMotor::ligado) << ia->motor.erro();
    }
    // Saves one image per theme, so "x" gives ia_local_x_claro and ia_local_x_escuro, and fails if
    // cortados reports anything in either. Always ends in the light theme.
    void capturar(const QString& nome) {
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            pagina->redesenhar();
            QCoreApplication::processEvents();
            apoio::salvarCaptura(pagina.get(), u"ia_local_"_s + nome + (escuro ? u"_escuro"_s : u"_claro"_s));
            EXPECT_TRUE(apoio::cortados(pagina.get()).isEmpty())
                << apoio::cortados(pagina.get()).join(u"; "_s);
        }
        tema::aplicar(tema::Modo::claro, 1.0);
        pagina->redesenhar();
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlasts the service
    // and the page.
    QTemporaryDir _raiz;
    EstadoFalso estado;
    ChatGravado gravado;
    // In kB: 33,554,432 is 32 GiB in total and 25,165,824 is 24 GiB available.
    QString meminfo = u"MemTotal: 33554432 kB\nMemAvailable: 25165824 kB\n"_s;
    // The teams the phone card lists: the page's own, never the process's.
    EquipeEstado equipes{[]() -> Store& { return servicos::store(); }};
    std::unique_ptr<IaLocal> ia;
    std::unique_ptr<IaLocalPage> pagina;
};

} // namespace
