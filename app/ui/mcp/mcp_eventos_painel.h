#pragma once

// The notifications and scheduled reports of one events-capable MCP server: what the card
// and the panel show (loaded from the account server and the MCP server in one account
// snapshot), the panel itself (notifications on or off, the event types, a mute, quiet hours,
// who else receives the notices) and its reports screen (list, create, edit, pause, resume,
// remove). Screens receive these services; the system's run through McpEventosApi.
//
// Not yet: no server sheet (the card sits on the page's row); no form for store items that
// need setup.

#include "core/mcp/mcp.h"
#include "core/mcp/mcp_eventos.h"
#include "core/portas/contexto_da_conta_api.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QFrame>
#include <functional>
#include <memory>

class EquipeEstado;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class QVBoxLayout;
class Interruptor;

// What the events screens call.
struct ServicosDeEventosMcp {
    std::function<QCoro::Task<QList<TipoDeEventoMcp>>(ServidorMcp)> tipos;
    std::function<QCoro::Task<QList<AssinaturaDeEventos>>()> assinaturas;
    std::function<QCoro::Task<PreferenciasDeEventos>(QString)> preferencias;
    std::function<QCoro::Task<>(QString, PreferenciasDeEventos)> salvarPreferencias;
    std::function<QCoro::Task<AssinaturaDeEventos>(ServidorMcp, QStringList)> ligar;
    std::function<QCoro::Task<>(ServidorMcp, AssinaturaDeEventos)> desligar;
    // The account's team records, each with its "membros" (a failure of any fails the load);
    // and the signed-in account's id.
    std::function<QCoro::Task<QList<Json>>()> equipes;
    std::function<QString()> idDaConta;

    std::function<QCoro::Task<QList<RelatorioProgramado>>()> listarRelatorios;
    std::function<QCoro::Task<RelatorioProgramado>(AgendaDeRelatorio, QString, QString, QString, QString,
                                                   QString)>
        criarRelatorio; // schedule, zone, server URL, name, request, slug
    std::function<QCoro::Task<>(QString, AgendaDeRelatorio, QString, QString, QString)>
        editarRelatorio; // id, schedule, zone, name, request
    std::function<QCoro::Task<>(QString)> pausarRelatorio, retomarRelatorio, removerRelatorio;
    std::function<QString()> fuso; // the device's zone, the default of a new report

    // The account guard the loads check after every step.
    std::function<ContextoDaContaApi::Captura()> capturar;
    std::function<bool(const ContextoDaContaApi::Captura&)> atual;

    // Through McpEventosApi and the registry; the team records are asked of the team server
    // for each team `equipes` lists when the panel loads (none without it).
    static ServicosDeEventosMcp doSistema(Mcp* registro, const EquipeEstado* equipes);
};

namespace mcp_eventos_painel {

// The server's event types, the account's subscriptions of this server, its preferences and
// the people who may receive the notices (team members other than the signed-in account,
// by name, else by id); the snapshot is checked after every step (a change fails the load).
QCoro::Task<DadosEventosMcp> carregarEventosDoMcp(ServicosDeEventosMcp servicos, ServidorMcp servidor,
                                                  ContextoDaContaApi::Captura captura);

// "Desligado", or "Ativo · 2 tipos · você + Ana, Bia" (every text translated).
QString resumoEventosMcp(const DadosEventosMcp& dados);
bool silenciadoAgora(const PreferenciasDeEventos& preferencias, const QDateTime& agora);
// "Silenciado até 18:30", or with the day and month when not today (local time).
QString textoSilenciadoAte(const QDateTime& instante, const QDateTime& agora);

// Opens the panel of the server over `pai`; returns when it closes.
void abrirEventosDoMcp(QWidget* pai, const ServidorMcp& servidor, const ServicosDeEventosMcp& servicos);

} // namespace mcp_eventos_painel

// The panel: a tab of notifications and a tab of scheduled reports.
class PainelEventosMcp : public QDialog {
    Q_OBJECT
public:
    PainelEventosMcp(ServidorMcp servidor, ServicosDeEventosMcp servicos, QWidget* pai = nullptr);
    ~PainelEventosMcp() override;

    // Loads (again) the notifications and the reports.
    void carregar();
    void carregarRelatorios();
    bool ocupado() const { return _ocupado > 0; }
    QString textoDoEstado() const;
    QString textoDosRelatorios() const;
    const std::optional<DadosEventosMcp>& dados() const { return _dados; }
    const QList<RelatorioProgramado>& relatorios() const { return _relatorios; }

    // The person's actions (buttons call these).
    void alternarNotificacoes(bool ligar);
    void salvar();
    void silenciarPor(int minutos); // 0: lift the mute
    void novoRelatorio();
    void editarRelatorio(const RelatorioProgramado& relatorio);
    void alternarPausa(const RelatorioProgramado& relatorio);
    void removerRelatorio(const RelatorioProgramado& relatorio);

private:
    void _montarNotificacoes();
    void _montarRelatorios();
    void _mostrar(QLabel* rotulo, const QString& texto, bool erro);
    PreferenciasDeEventos _preferenciasDaTela() const;
    // Runs `acao`, then loads again; a failure shows its text in `rotulo`.
    void _agir(std::function<QCoro::Task<>()> acao, QLabel* rotulo, bool recarregarRelatorios);

    ServidorMcp _servidor;
    ServicosDeEventosMcp _s;
    std::optional<DadosEventosMcp> _dados;
    QList<RelatorioProgramado> _relatorios;
    int _ocupado = 0;
    int _geracao = 0;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);

    QTabWidget* _abas = nullptr;
    QLabel* _estado = nullptr;
    QLabel* _estadoRelatorios = nullptr;
    QVBoxLayout* _notificacoes = nullptr;
    QVBoxLayout* _listaRelatorios = nullptr;
    Interruptor* _ligado = nullptr;
    QList<std::pair<QString, Interruptor*>> _tipos;
    QList<std::pair<QString, Interruptor*>> _pessoas;
    Interruptor* _descanso = nullptr;
    QTimeEdit* _inicio = nullptr;
    QTimeEdit* _fim = nullptr;
    std::optional<QDateTime> _silenciadoAte;
};

// The report form: name, request, schedule typed in words ("todo dia às 9h") and zone.
class FormularioDeRelatorio : public QDialog {
    Q_OBJECT
public:
    FormularioDeRelatorio(const RelatorioProgramado* existente, QString fusoPadrao, QWidget* pai = nullptr);

    QString nome() const;
    QString pedido() const;
    QString fuso() const;
    std::optional<AgendaDeRelatorio> agenda() const;
    // What is wrong with the form, empty when it can be saved.
    QString problema() const;
    void accept() override;

    QLineEdit* campoNome = nullptr;
    QPlainTextEdit* campoPedido = nullptr;
    QLineEdit* campoAgenda = nullptr;
    QLineEdit* campoFuso = nullptr;

private:
    void _atualizar();
    QLabel* _leitura = nullptr;
    QPushButton* _salvar = nullptr;
};

// The card on a server's row: state icon, "Notificações e relatórios", the status line, the
// mute line and "Configurar"; it loads when shown and again after the panel closes.
class CartaoEventosDoMcp : public QFrame {
    Q_OBJECT
public:
    // Opens the panel; returns when it closes (the system's: mcp_eventos_painel::abrirEventosDoMcp).
    using Abrir = std::function<void(QWidget*, const ServidorMcp&, const ServicosDeEventosMcp&)>;
    CartaoEventosDoMcp(ServidorMcp servidor, ServicosDeEventosMcp servicos, Abrir abrir,
                       QWidget* pai = nullptr);
    ~CartaoEventosDoMcp() override;

    void carregar();
    void abrir();
    // The status line in full, and as shown (two lines at most).
    QString textoDoEstado() const;
    QString textoMostrado() const;
    QString textoDoSilencio() const;
    QString icone() const { return _icone; }
    bool falhou() const { return _falhou; }
    bool carregado() const { return _dados.has_value(); }

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _pintar();
    void _cortar();

    ServidorMcp _servidor;
    ServicosDeEventosMcp _s;
    Abrir _abrir;
    std::optional<DadosEventosMcp> _dados;
    bool _falhou = false;
    int _contador = 0;
    QString _icone;
    QString _textoDoEstado;
    bool _emFalha = false;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
    QLabel* _imagem = nullptr;
    QLabel* _estado = nullptr;
    QLabel* _silencio = nullptr;
};
