#include "main/bandeja_ligacao.h"

#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/servicos.h"
#include "core/avisos/bandeja.h"
#include "core/avisos/contador_icone.h"
#include "core/avisos/contador_nao_lidas.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/desktop/inicio_com_sistema.h"
#include "core/desktop/janelas_flutuantes.h"
#include "data/store.h"
#include "equipe/sala_page.h"
#include "ia_local/ia_local.h"
#include "main/geometria_janela.h"
#include "mensagens/mensagens_estado.h"
#include "sinapses/mascote_desktop.h"
#include "ui/base/navegador.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"
#include "ui/conta/uso_page.h"
#include "ui/navegacao/alerta_saida_lumora.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QPointer>

namespace bandeja_ligacao {

namespace {
constexpr qint64 atualizacaoDaBandejaMs = 120'000;

QPointer<QWidget>& paginaDeUso() {
    static QPointer<QWidget> p;
    return p;
}

void abrirUso() {
    Navegador* nav = Navegador::atual();
    if (!nav || paginaDeUso()) return;
    if (servicos_ui::telasNoLayout().hospeda()) {
        const auto& atual = servicos_ui::telasNoLayout().atual();
        if (atual && atual->id == u"uso") return;
        tela_no_layout::abrirTela(
            u"uso"_qs, [] { return new UsoPage; }, nav, u"ajustes"_qs);
        return;
    }
    auto* pagina = new UsoPage;
    paginaDeUso() = pagina;
    nav->empurrar(pagina);
}

// The main window's answers to the tray: the usage page, the person's closing preference, the
// quit dialog, the shutdown steps and the unread badge's end.
class AcoesDaJanela final : public AcoesDaBandeja {
public:
    void abrirUso() override { bandeja_ligacao::abrirUso(); }
    bool fecharNaBandeja() override { return servicos::store().fecharNaBandeja(); }
    QCoro::Task<bool> confirmarSaida() override { return _confirmarSaidaDoLumora(); }
    QCoro::Task<> antesDeSair() override { return _antesDeSair(); }
    QCoro::Task<> limparContador() override {
        return contador_nao_lidas::desligarContadorNaoLidas(servicos::contadorIcone());
    }
};

AcoesDaJanela acoesDaJanela;

} // namespace

QCoro::Task<>
executarPassosParaTeste(std::vector<std::pair<const char*, std::function<QCoro::Task<>()>>> passos) {
    std::vector<assincrono::Passo> nomeados;
    for (auto& [nome, passo] : passos)
        nomeados.emplace_back(QLatin1String(nome), std::move(passo));
    const QString tag = QStringLiteral("[saida] ");
    try {
        co_await assincrono::executarPassos(std::move(nomeados), tag);
    } catch (...) {
        // Each failure was written already; the quit goes on.
    }
}

std::vector<std::pair<const char*, std::function<QCoro::Task<>()>>> passosAntesDeSair() {
    // The central state closes the database, so it goes last, whatever failed before it.
    return {
        {"janela", [] { return geometria_janela::guardarAntesDeSair(); }},
        {"mascote", []() -> QCoro::Task<> { co_await AppState::instance().mascoteDesktop().ligar(false); }},
        {"janelas", [] { return servicos::janelasFlutuantes().fecharTodas(); }},
        {"ia_local", [] { return AppState::instance().iaLocal().encerrar(); }},
        // Team room attachments downloaded to be opened or saved do not outlive the program.
        {"anexos_da_equipe",
         []() -> QCoro::Task<> {
             sala_page::apagarAnexosMaterializados();
             co_return;
         }},
        // The inbox's receiver ends here, not suspended on its pause when the program exits.
        {"mensagens",
         []() -> QCoro::Task<> {
             servicos_ui::mensagensEstado().desligar();
             co_return;
         }},
        {"estado", [] { return AppState::instance().encerrar(); }},
    };
}

QCoro::Task<> _antesDeSair() {
    co_await executarPassosParaTeste(passosAntesDeSair());
}

QCoro::Task<bool> _confirmarSaidaDoLumora() {
    const int n = AppState::instance().quantidadeConversasComTrabalhoAtivo();
    if (n == 0) co_return true;
    co_await servicos::bandeja().mostrar();
    Navegador* nav = Navegador::atual();
    if (!nav || !nav->temPagina()) co_return false;
    QPointer<AlertaSaidaLumora> alerta = new AlertaSaidaLumora(n, nav->window());
    alerta->setAttribute(Qt::WA_DeleteOnClose);
    alerta->open();
    const int resultado = co_await qCoro(alerta.data(), &QDialog::finished);
    co_return resultado == QDialog::Accepted;
}

QCoro::Task<> ligarBandeja() {
    // Its failure only leaves the switch off: a tag line, and the start goes on.
    assincrono::soltar(AppState::instance().inicioComSistema().carregar(),
                       QStringLiteral("[inicio] nao li o inicio com o sistema: "));
    inicio_com_sistema::aoCriarPrimeiraSinapse() = []() -> QCoro::Task<> {
        co_await AppState::instance().inicioComSistema().definir(true);
        const bool gravou = co_await servicos::store().setFecharNaBandeja(true);
        if (!gravou) throw ErroDeEstado(QStringLiteral("preferência fechar_na_bandeja não gravada"));
    };

    Bandeja& b = servicos::bandeja();
    b.definirAcoes(&acoesDaJanela);

    co_await b.ligar();
    assincrono::soltar(servicos::contadorIcone().reaplicar(), QStringLiteral("[contador] nao reapliquei: "));
    co_await AppState::instance().sessaoDaConta().atualizarBandeja(true);

    // Lives as long as the process: the application object owns it.
    auto* periodico = new relogio::Temporizador(QCoreApplication::instance());
    periodico->setRepetir(true);
    QObject::connect(periodico, &relogio::Temporizador::disparou, periodico, [] {
        assincrono::soltar(AppState::instance().sessaoDaConta().atualizarBandeja(true),
                           QStringLiteral("[bandeja] nao atualizei: "));
    });
    periodico->iniciar(atualizacaoDaBandejaMs);
}

} // namespace bandeja_ligacao
