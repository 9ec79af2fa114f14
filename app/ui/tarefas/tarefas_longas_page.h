#pragma once

// The long tasks page: the missions of the current account (the mission central), the live
// resources of their tasks, and the settings tab ("Sobre" when the page only follows work). Opened
// from the settings hub with every control, and in follow mode from the chat rail and from its own
// "Acompanhar tarefas". It ticks once a second: it redraws only while a visible mission is in
// progress, and every 10th and 30th tick starts the page's background jobs (each skipped while its
// previous run goes on). A change of the open conversation redraws only when the account, the
// conversation or its project changed.

#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "core/projetos/projeto.h"
#include "core/registros/hardware_tarefa_longa.h"
#include "core/registros/perfil_tarefa_longa.h"
#include "core/tarefas/execucoes_externas.h"
#include "core/tarefas/isolamento_tarefa.h"
#include "core/tarefas/missao_longa.h"
#include "ui/tarefas/servicos_das_tarefas.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class CentralDeMissoes;
class ClienteSsh;
class ExecutoresExternosDaPagina;
class PainelRecursosTarefa;
namespace relogio {
class Temporizador;
}

enum class AbaTarefasLongas { missoes, recursos, ajustes };

namespace tarefas_longas_page {

// The page's card: the content on the low surface colour, rounded, with a thin faint outline.
QFrame* caixa(QWidget* conteudo);
// A small rounded pill tinted with `cor` (10 %), the text in small bold letters of that colour.
QLabel* tag(const QString& texto, const QColor& cor);
QString nomeDaAba(AbaTarefasLongas aba);
// Builds the page the "export a sanitised diagnostic" button opens. The settings, which sit
// above this page and own the diagnostics page, fill it in; without it the button stays hidden.
std::function<QWidget*()>& paginaDoDiagnostico();

} // namespace tarefas_longas_page

// A regression scenario a mission made from negative feedback, waiting for a person's review.
class CenarioRegressaoCard : public QFrame {
    Q_OBJECT
public:
    // A review goes to `missoes`, the registry of the scenario's mission.
    explicit CenarioRegressaoCard(CenarioRegressaoMissao regressao, QWidget* pai = nullptr,
                                  MissoesLongas& missoes = servicos::missoesLongas());
    const CenarioRegressaoMissao& regressao() const { return _regressao; }

private:
    CenarioRegressaoMissao _regressao;
};

// After a profile or limit change: some tasks keep the reduced priority the system imposed, or
// stayed paused. Draws nothing when neither holds.
class AvisoPrioridadeParcial : public QWidget {
    Q_OBJECT
public:
    AvisoPrioridadeParcial(bool prioridadeParcial, int tarefasPausadas, QWidget* pai = nullptr);
};

// The background jobs the page starts from its timer and at start; each is optional.
struct TrabalhosDaPaginaDeTarefas {
    // Brings the external runs in step with their executors.
    std::function<QCoro::Task<>()> atualizarExecucoesExternas;
    // Asks the paired machine for its resources (`forcar`: past its own throttle).
    std::function<QCoro::Task<>(bool forcar)> sondarPareado;
    // Diagnoses every external executor.
    std::function<QCoro::Task<>()> sondarExecutores;
    // How this computer fences a task in, for a network policy (this computer's diagnostic
    // when not given).
    std::function<QCoro::Task<DiagnosticoIsolamentoTarefa>(PoliticaRedeMissao rede)> diagnosticarIsolamento;
};

// The resource limits a person edits on the settings tab, and the identity under which a
// change of them is applied to running work.
enum class CampoRecursoTarefaLonga {
    simultaneas,
    processosLocais,
    processosPorTarefa,
    memoria,
    cpu,
    reservaDisco
};

struct IdentidadeDoPerfilTarefaLonga {
    QString dono;
    std::optional<QString> conta;
    std::optional<QString> provedorDeSync;
    std::optional<QString> enderecoDeSync;
    QString contexto;
    const ClienteSsh* clienteSsh = nullptr;
    bool operator==(const IdentidadeDoPerfilTarefaLonga&) const = default;
};

class TarefasLongasPage : public QWidget {
    Q_OBJECT
public:
    explicit TarefasLongasPage(bool acompanhar = false, TrabalhosDaPaginaDeTarefas trabalhos = {},
                               QWidget* pai = nullptr, ServicosDasTarefas servicos = {});
    ~TarefasLongasPage() override;

    bool acompanhar() const { return _acompanhar; }
    bool emPareadoParaTeste() const;
    bool comControlesParaTeste() const;
    AbaTarefasLongas abaParaTeste() const;
    void escolherAba(AbaTarefasLongas aba);

    int tiques() const { return _tiques; }
    int redesenhos() const { return _redesenhos; }
    CentralDeMissoes* central() const;
    ExecutoresExternosDaPagina* executores() const { return _executores; }

    // The paired machine asked for its resources (`forcar`: even within 8 s of the last probe of
    // the same project); applied only to the same owner and project it was asked for.
    QCoro::Task<> sondarPareadoParaTeste(bool forcar);
    // The paired data belongs to the open conversation's project.
    bool pareadoAtualParaTeste() const;
    // The paired machine's state, as its probe leaves it.
    bool pareadoAlcancavel = false;
    bool pareadoComRecursos = false;
    std::optional<Json> recursosDoPareado;

    // -- The settings tab's capabilities, profiles, limits and policy (tarefas_longas_ajustes.cpp).

    // The SSH host of the open conversation, while it runs on one; this computer otherwise.
    const std::optional<HardwareTarefaLonga>& hardwareSsh() const { return _hardwareSsh; }
    // The limits in force for the hardware in use, and those the recommended profile gives it.
    LimitesTarefaLonga limitesDaTelaParaTeste() const;
    bool aplicandoRecurso() const { return _aplicandoRecurso; }
    const std::optional<DiagnosticoIsolamentoTarefa>& diagnosticoIsolamento() const {
        return _diagnosticoIsolamento;
    }
    // A resource limit chosen in its field: refused with a notice when out of its bounds, else
    // stored as a custom limit and applied to running work.
    QCoro::Task<> alterarRecursoParaTeste(CampoRecursoTarefaLonga campo, qint64 valor);
    QCoro::Task<> salvarEAplicarRecursoParaTeste(std::function<QCoro::Task<>()> salvar);
    // A confirmation of the "Máximo" profile (a dialog by default); true to go on.
    std::function<QCoro::Task<bool>(QWidget* dono)> confirmarMaximo;

protected:
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;

private:
    void _redesenhar();
    QWidget* _capacidadesDaConversa();
    QWidget* _perfis();
    QWidget* _avancado();
    QWidget* _politica();
    QWidget* _recursosLocais();
    QWidget* _campoDeRecurso(CampoRecursoTarefaLonga campo);
    QString _assinaturaDosAjustes() const;
    void _carregarDiagnostico();
    QCoro::Task<> _alterou(QCoro::Task<bool> escrita);
    QCoro::Task<> _alterouRede(QString politica);
    AbaTarefasLongas _abaCom(bool semMissoes) const;
    void _tique();
    void _mudouConversa();
    void _mudouMissoes();
    void _limparPareado();
    // The open conversation's project, when the conversation is visible to the account.
    std::optional<Projeto> _projetoVisivel() const;
    QWidget* _recursosPareados();
    void _iniciar(std::function<QCoro::Task<>()> trabalho, bool& emCurso);
    void _montarAbas();
    // The tab's sections in a scrolling column; `aosPoucos`: the first few at once, the rest a
    // few a turn.
    QWidget* _rolavel(AbaTarefasLongas aba, QList<QWidget*> elementos, bool aosPoucos = false);
    QWidget* _cabecalho();
    QList<QWidget*> _ajustes();
    // The outlined button that opens the safety and diagnostics page above this one.
    QWidget* _botaoExportarDiagnostico();
    QWidget* _recursosDaMissao(const MissaoLonga& missao);

    bool _acompanhar;
    TrabalhosDaPaginaDeTarefas _trabalhos;
    TrabalhosDaPaginaDeTarefas _trabalhosRecebidos;
    ServicosDasTarefas _servicos;
    ConversaAberta& _aberta;
    relogio::Temporizador* _relogio = nullptr;
    int _tiques = 0;
    int _redesenhos = 0;
    bool _atualizandoExternas = false;
    bool _sondandoExecutores = false;
    bool _sondandoPareado = false;
    // Something changed while the page was hidden: the next show draws it again.
    bool _redesenharAoMostrar = false;
    QString _contextoVisto;
    QString _chaveDoPareado;
    std::optional<qint64> _pareadoSondadoEm;
    std::optional<AbaTarefasLongas> _abaEscolhida;

    QWidget* _barraDeAbas = nullptr;
    QList<QToolButton*> _botoesDasAbas;
    QLabel* _emExecucao = nullptr;
    QWidget* _pontoEmExecucao = nullptr;
    QVBoxLayout* _conteudo = nullptr;
    QWidget* _corpo = nullptr;
    QString _assinaturaDoCorpo;
    QPointer<CentralDeMissoes> _central;
    // The other tabs' bodies, kept hidden with what they were drawn from: coming back to a tab
    // whose content is the same shows it again instead of making it anew.
    struct CorpoGuardado {
        QString assinatura;
        QPointer<QWidget> corpo;
    };
    QHash<QString, CorpoGuardado> _corposGuardados;
    QString _abaDoCorpo;
    void _esquecerCorposGuardados();
    ExecutoresExternosDaPagina* _executores = nullptr;
    std::optional<HardwareTarefaLonga> _hardwareSsh;
    std::shared_ptr<ClienteSsh> _clienteSsh;
    std::optional<DiagnosticoIsolamentoTarefa> _diagnosticoIsolamento;
    qint64 _geracaoDoDiagnostico = 0;
    bool _aplicandoRecurso = false;
    // The advanced section: its identity and whether the person opened or closed it.
    QString _chaveDoAvancado;
    std::optional<bool> _avancadoAberto;
    std::shared_ptr<bool> _vivo;

    // Of `MissoesLongas::tudo`, the missions of conversations the current account sees.
    QList<MissaoLonga> _missoesVisiveis() const;

    // The local account, the open conversation and its project, NUL-separated.
    QString _contextoAtual() const;
    HardwareTarefaLonga _hardwareEmUso() const;
    LimitesTarefaLonga _limitesRecomendados() const;
    IdentidadeDoPerfilTarefaLonga _identidadeDoPerfil() const;
    CapacidadesRemotas _capacidades() const;

    // Measures the SSH host of the open conversation once per connection.
    QCoro::Task<> _sondarHardware();

    // A profile chip: "Máximo" is confirmed first.
    QCoro::Task<> _escolherPerfil(PerfilTarefaLonga perfil);
};
