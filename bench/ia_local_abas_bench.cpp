// The local AI page's models and catalogue tabs while a download runs: 40 models on this
// computer and 24 catalogue entries, one download taking a progress notification four times a
// second (the downloader's pace). Each figure is the interface thread's time for one update,
// from the notification until the page has handled it and painted; `ms_por_segundo` is that
// time at four updates a second. Also one change of the catalogue's filter, and a change of the
// service that leaves everything on these tabs as it was.

#include "core/base/assincrono.h"
#include "ia_local/ia_local.h"
#include "ui/base/tema.h"
#include "ui/ia_local/ia_local_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr qint64 GiB = 1'073'741'824;

class AnfitriaoDoBench final : public AnfitriaoDaIaLocal {
public:
    QList<ProviderProfile> perfis() const override { return {}; }
    QCoro::Task<> salvarPerfil(ProviderProfile) override { co_return; }
    QCoro::Task<> removerPerfil(QString) override { co_return; }
    void guardarChaveDaSessao(const QString&, const QString&) override {}
    void esquecerChaveDaSessao(const QString&) override {}
    void marcarQueSaiDoAr(const QString&) override {}
    std::optional<QString> provedorAtivo() const override { return std::nullopt; }
    std::optional<ProviderProfile> motorDeReserva() const override { return std::nullopt; }
    QCoro::Task<> ativarProvedor(QString) override { co_return; }
    QCoro::Task<> realocarConversasDoLocal(QString, QString) override { co_return; }
    QStringList conversasDoProvedor(const QString&) const override { return {}; }
    void definirAvisoDoMotor(const QString&, const QString&) override {}
    void instalarDesvio(Desvio) override {}
    std::optional<QString> contaAtual() const override { return std::nullopt; }
};

ChatDaIaLocal chatVazio() {
    ChatDaIaLocal c;
    c.perfil = [](const QString&) { return std::optional<ProviderProfile>(); };
    c.conversaAberta = [] { return std::optional<QString>(); };
    c.trocarConversa = [](QString, QString) -> QCoro::Task<> { co_return; };
    c.dispensarAvisoDoMotor = [](const QString&) {};
    c.ativarProvedor = [](QString) -> QCoro::Task<> { co_return; };
    return c;
}

// A service of its own with 40 models, 24 entries in 6 families and one running download.
struct Cena {
    QTemporaryDir pasta;
    std::unique_ptr<IaLocal> ia;
    DownloadPtr download;
    std::unique_ptr<IaLocalPage> pagina;

    explicit Cena(AbaDaIaLocal aba) {
        ia = std::make_unique<IaLocal>(std::make_unique<AnfitriaoDoBench>(),
                                       pasta.filePath(QStringLiteral("ia")));
        ia->config.pastaDeModelos = pasta.filePath(QStringLiteral("modelos"));
        PerfilDoComputador p;
        p.sistema = QStringLiteral("linux");
        p.cpu = QStringLiteral("Processador");
        p.ramTotal = 32 * GiB;
        p.ramLivre = 24 * GiB;
        p.discoLivre = 500 * GiB;
        ia->perfil = p;
        const QStringList familias{QStringLiteral("qwen"),  QStringLiteral("gemma"),
                                   QStringLiteral("llama"), QStringLiteral("mistral"),
                                   QStringLiteral("phi"),   QStringLiteral("deepseek")};
        for (int i = 0; i < familias.size(); ++i)
            ia->familias.append(
                {familias[i], familias[i].toUpper(), QString(), quint32(0xFF7C3AED + i * 40)});
        for (int i = 0; i < 24; ++i) {
            ModeloParaBaixar m;
            m.id = QStringLiteral("entrada-%1").arg(i);
            m.nome = QStringLiteral("%1 %2B Instruct").arg(familias[i % 6]).arg(1 + i);
            m.repo = QStringLiteral("org/") + m.id;
            m.familia = familias[i % 6];
            m.licenca = QStringLiteral("apache-2.0");
            m.parametrosB = 1.0 + i;
            m.tags = {QStringLiteral("chat"), i % 3 == 0 ? QStringLiteral("codigo") : QStringLiteral("leve")};
            m.descricao.insert(QStringLiteral("pt"), QStringLiteral("Um modelo de exemplo para conversar."));
            m.downloads = 1000 * (i + 1);
            m.curtidas = 10 * i;
            m.criadoEm = QDate(2025, 1 + i % 12, 1 + i);
            m.arquivos = {
                {m.id + QStringLiteral("-Q4_K_M.gguf"), (1 + i) * GiB / 2, QString(64, QLatin1Char('a'))}};
            ia->catalogo.append(m);
        }
        for (int i = 0; i < 40; ++i) {
            ModeloNoPc m;
            m.caminho = pasta.filePath(QStringLiteral("modelos/modelo-%1-Q4_K_M.gguf").arg(i));
            m.nome = QStringLiteral("modelo-%1-Q4_K_M.gguf").arg(i);
            m.tamanho = (1 + i % 8) * GiB;
            ia->modelosNoPc.append(m);
            ia->cabecalhos.insert(m.caminho, std::nullopt);
        }
        ia->config.modeloAtivo = ia->modelosNoPc.first().caminho;
        download = std::make_shared<Download>();
        download->modelo = ia->catalogo[5];
        download->estado = EstadoDoDownload::baixando;
        download->velocidade = 3'565'158;
        ia->baixador().downloads = {download};
        pagina = std::make_unique<IaLocalPage>(aba, false, ia.get(), chatVazio());
        pagina->resize(1100, 900);
        pagina->show();
        esvaziar();
    }
    ~Cena() {
        pagina.reset();
        ia->baixador().downloads.clear();
        ia.reset();
    }
    static void esvaziar() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // One progress step of the download as the service tells it: a hundredth of the model, so
    // that its percentage and figures change on every step.
    void progresso() {
        download->baixados = (download->baixados + download->total() / 100) % download->total();
        Q_EMIT ia->progressoDoDownload(download->modelo.id);
    }
};

double ms(const QElapsedTimer& r) {
    return double(r.nsecsElapsed()) / 1e6;
}

// state.range(0): the tab (2 models, 3 catalogue).
void BM_ProgressoDeUmDownload(benchmark::State& estado) {
    Cena cena(AbaDaIaLocal(estado.range(0)));
    double total = 0;
    int n = 0;
    for (auto _ : estado) {
        QElapsedTimer relogio;
        relogio.start();
        cena.progresso();
        Cena::esvaziar();
        const double t = ms(relogio);
        estado.SetIterationTime(t / 1000.0);
        total += t;
        ++n;
    }
    estado.counters["ms_por_segundo"] = 4 * total / qMax(1, n);
}
BENCHMARK(BM_ProgressoDeUmDownload)
    ->Arg(int(AbaDaIaLocal::modelos))
    ->Arg(int(AbaDaIaLocal::catalogo))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

// A change of the service that touches nothing these tabs show.
void BM_MudancaSemEfeito(benchmark::State& estado) {
    Cena cena(AbaDaIaLocal(estado.range(0)));
    for (auto _ : estado) {
        QElapsedTimer relogio;
        relogio.start();
        Q_EMIT cena.ia->mudou();
        Cena::esvaziar();
        estado.SetIterationTime(ms(relogio) / 1000.0);
    }
}
BENCHMARK(BM_MudancaSemEfeito)
    ->Arg(int(AbaDaIaLocal::modelos))
    ->Arg(int(AbaDaIaLocal::catalogo))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// One change of the catalogue's filter, alternately "Rodam liso aqui" with the smallest first
// and everything in the recommended order.
void BM_TrocaDeFiltro(benchmark::State& estado) {
    Cena cena(AbaDaIaLocal::catalogo);
    bool alterna = false;
    for (auto _ : estado) {
        vitrine::FiltroDoCatalogo f;
        alterna = !alterna;
        if (alterna) {
            f.uso = vitrine::UsoNoCatalogo::cabem;
            f.ordem = vitrine::OrdemDoCatalogo::menores;
        }
        QElapsedTimer relogio;
        relogio.start();
        cena.pagina->definirFiltro(f);
        Cena::esvaziar();
        estado.SetIterationTime(ms(relogio) / 1000.0);
    }
}
BENCHMARK(BM_TrocaDeFiltro)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    tema::aplicar(tema::Modo::claro, 1.0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
