#pragma once

// The notifications and scheduled reports of one events-capable MCP server: what the card
// and the panel show (loaded from the account server and the MCP server in one account
// snapshot), the panel itself (notifications on or off, the event types, a mute, quiet hours,
// who else receives the notices) and its reports screen (list, create, edit, pause, resume,
// remove). Screens receive these services; the system's run through McpEventosApi.
//

#include "core/mcp/mcp.h"
#include "core/mcp/mcp_eventos.h"
#include "core/portas/contexto_da_conta_api.h"
#include "ui/mcp/avisos_do_mcp.h"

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
class SecaoRelatoriosProgramados;

// One labelled group of a server's event types; no label for the single all-types group.
struct GrupoDeTiposMcp {
    QString chave;
    std::optional<QString> rotulo;
    QList<TipoDeEventoMcp> tipos;
    bool operator==(const GrupoDeTiposMcp&) const = default;
};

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

    // The account guard the loads check after every step, and the account's changes (the
    // connection it gives is cut when the screen goes).
    std::function<ContextoDaContaApi::Captura()> capturar;
    std::function<bool(const ContextoDaContaApi::Captura&)> atual;
    std::function<QMetaObject::Connection(std::function<void()>)> aoMudarConta;

    // The registry's servers and a server's tool names (none: every server offers events).
    std::function<QList<ServidorMcp>()> servidores;
    std::function<QStringList(const ServidorMcp&)> ferramentas;
    // The registry's changes (none: the screens load only when opened and after a change).
    avisos_do_mcp::Escuta aoMudarMcp;
    // A time picker titled `titulo`, starting at `inicial`; none when cancelled.
    std::function<std::optional<QTime>(QWidget*, const QString&, QTime)> escolherHora;

    // Through McpEventosApi, the registry and the root's registry listener; the team records are asked of the
    // team server for each team `equipes` lists when the panel loads (none without it).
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

// The server's event types in labelled groups: one group "todos" (no label) for six types or
// fewer, or when one label only came out; else one per label, in first-appearance order.
QList<GrupoDeTiposMcp> agruparTiposDeEventoMcp(const QList<TipoDeEventoMcp>& tipos);
// The label of an id's prefix (lower case, before the first ".", "_" or ":").
QString rotuloDoPrefixo(const QString& prefixo, bool comSeparador);
// A person's initials: the first of the first and of the last word, upper case; "?" for none.
QString iniciais(const QString& nome);
// Midnight at the start of the day after `agora`, local time.
QDateTime inicioDeAmanha(const QDateTime& agora);
// The system's time picker: a small dialog; none when cancelled.
std::optional<QTime> escolherHoraNoDialogo(QWidget* pai, const QString& titulo, QTime inicial);
// Below 600 the panel opens as a bottom sheet, else as a centred dialog.
bool abreEmFolha(int larguraDaTela);

// One change on an events screen (the panel and the reports section share it): refused while
// `*ocupado`; else sets it, clears the failure and redraws; awaits the action and checks that
// the account is still the one captured; done, `aoConseguir` and the reload; failed, the
// sentence "Não foi possível salvar. Tente novamente." unless the account changed meanwhile
// (nothing is reloaded: the screen keeps what the server held). Clears `*ocupado` and
// redraws at the end, unless the screen is gone (`vivo` false).
struct TelaDeMudancas {
    bool* ocupado = nullptr;
    std::optional<QString>* erro = nullptr;
    std::function<void()> redesenhar;
    std::function<QCoro::Task<>()> recarregar;
    std::function<void()> aoConseguir;
};
void fazerMudanca(TelaDeMudancas tela, std::shared_ptr<bool> vivo, ServicosDeEventosMcp servicos,
                  std::function<QCoro::Task<>()> acao, const QString& prefixoDoRegistro);

// Opens the panel of the server over `pai` (a dialog or a sheet); returns when it closes.
void abrirEventosDoMcp(QWidget* pai, const ServidorMcp& servidor, const ServicosDeEventosMcp& servicos);

} // namespace mcp_eventos_painel

// The body of the events frame: the general switch, the event types as chips (grouped when
// there are many), the push mute and the rest period, the team members who also receive, and
// the server's scheduled reports; every change is saved at once and the panel reloads. A
// server without the four event tools draws nothing and sends nothing.
class PainelEventosDoMcp : public QWidget {
    Q_OBJECT
public:
    PainelEventosDoMcp(ServidorMcp servidor, ServicosDeEventosMcp servicos,
                       std::function<void()> aoConcluir = {}, QWidget* pai = nullptr);
    ~PainelEventosDoMcp() override;

    void carregar();
    bool compativel() const;
    bool carregando() const { return _carregando; }
    bool salvando() const { return _salvando; }
    bool salvo() const { return _salvo; }
    // Neither loading nor saving, and no failure shown.
    bool ocioso() const { return !_carregando && !_salvando && !_erro; }
    const std::optional<QString>& erro() const { return _erro; }
    const DadosEventosMcp& dados() const { return _dados; }
    // Loads that asked the servers since the panel opened (a server without the event tools
    // is never asked).
    int cargas() const { return _cargas; }
    QString textoDoRodape() const;
    SecaoRelatoriosProgramados* secaoDeRelatorios() const { return _relatorios; }

    // The changes behind the controls; each is refused while another runs.
    void alternar(bool ligar);
    void marcarTipos(const QList<TipoDeEventoMcp>& tipos, bool ligar);
    void silenciar(qint64 segundos);
    void silenciarAteAmanha();
    void reativar();
    void limparDescanso();
    void marcarDestinatario(const QString& id, bool recebe);
    // Asks the start, then the end of the rest period; a cancel of either saves nothing.
    void descanso();

private:
    struct Mudanca {
        std::optional<QStringList> desligados;
        std::optional<QList<std::pair<QString, bool>>> destinatarios;
        std::optional<int> inicio, fim;
        std::optional<QDateTime> silencio;
        bool limparSilencio = false;
        bool limparDescanso = false;
    };
    void _fazer(std::function<QCoro::Task<>()> acao);
    void _salvar(const Mudanca& mudanca);
    void _contaMudou();
    void _montarCorpo();
    void _montar();
    QWidget* _cartaoGeral();
    QWidget* _tipos();
    QWidget* _todosNenhum(const QList<TipoDeEventoMcp>& tipos, const QString& parte);
    QWidget* _silencio();
    QWidget* _equipe();
    void _pintarRodape();
    static QCoro::Task<> _carregarTarefa(PainelEventosDoMcp* eu, std::shared_ptr<bool> vivo);

    ServidorMcp _servidor;
    ServicosDeEventosMcp _s;
    std::function<void()> _aoConcluir;
    ContextoDaContaApi::Captura _identidade;
    DadosEventosMcp _dados;
    bool _carregando = true;
    bool _salvando = false;
    bool _salvo = false;
    std::optional<QString> _erro;
    int _geracao = 0;
    int _cargas = 0;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
    QMetaObject::Connection _escutaDaConta;
    RecargaPeloMcp* _recargaPeloMcp = nullptr;

    QVBoxLayout* _lista = nullptr;
    QWidget* _conteudo = nullptr;
    SecaoRelatoriosProgramados* _relatorios = nullptr;
    QLabel* _iconeDoRodape = nullptr;
    QLabel* _textoDoRodape = nullptr;
    QPushButton* _concluir = nullptr;
};

// The frame the events panel opens in: a header naming the panel and the server, a close
// button, a divider and the panel; in a sheet the header starts right under the drag handle.
class MolduraEventos : public QDialog {
    Q_OBJECT
public:
    MolduraEventos(ServidorMcp servidor, ServicosDeEventosMcp servicos, bool emFolha, QWidget* pai = nullptr);
    bool emFolha() const { return _emFolha; }
    PainelEventosDoMcp* painel() const { return _painel; }

private:
    bool _emFolha;
    QString _nome;
    QLabel* _rotuloDoNome = nullptr;
    PainelEventosDoMcp* _painel = nullptr;
};

// The scheduled reports of one server (bound) or of every connection (unbound): the list with
// its loading, one change at a time, and the report dialog.
class SecaoRelatoriosProgramados : public QWidget {
    Q_OBJECT
public:
    SecaoRelatoriosProgramados(std::optional<ServidorMcp> servidor, ServicosDeEventosMcp servicos,
                               QWidget* pai = nullptr);
    ~SecaoRelatoriosProgramados() override;

    void carregar();
    // Runs one change and reloads; ignored while another runs.
    void fazer(std::function<QCoro::Task<>()> acao);
    // The switched-on servers with the four event tools (the bound one only, when bound).
    QList<ServidorMcp> compativeis() const;
    const QList<RelatorioProgramado>& relatorios() const { return _relatorios; }
    bool carregando() const { return _carregando; }
    bool ocupado() const { return _ocupado; }
    const std::optional<QString>& erro() const { return _erro; }

    void novoRelatorio();
    void editarRelatorio(const RelatorioProgramado& relatorio);
    void alternarPausa(const RelatorioProgramado& relatorio);
    void removerRelatorio(const RelatorioProgramado& relatorio);

private:
    void _contaMudou();
    void _montar();
    std::optional<ServidorMcp> _escolherServidor();
    static QCoro::Task<> _carregarTarefa(SecaoRelatoriosProgramados* eu, std::shared_ptr<bool> vivo);

    std::optional<ServidorMcp> _servidor;
    ServicosDeEventosMcp _s;
    ContextoDaContaApi::Captura _identidade;
    QList<RelatorioProgramado> _relatorios;
    bool _carregando = true;
    bool _ocupado = false;
    std::optional<QString> _erro;
    int _geracao = 0;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
    QMetaObject::Connection _escutaDaConta;
    RecargaPeloMcp* _recargaPeloMcp = nullptr;
    QVBoxLayout* _coluna = nullptr;
};

// A page whose body is one unbound reports section.
class RelatoriosProgramadosPage : public QWidget {
    Q_OBJECT
public:
    explicit RelatoriosProgramadosPage(ServicosDeEventosMcp servicos, QWidget* pai = nullptr);
    SecaoRelatoriosProgramados* secao() const { return _secao; }

private:
    SecaoRelatoriosProgramados* _secao = nullptr;
};

// The row that opens the scheduled reports of every connection ("Relatórios programados").
class EntradaRelatoriosProgramados : public QFrame {
    Q_OBJECT
public:
    explicit EntradaRelatoriosProgramados(std::function<void()> aoAbrir, QWidget* pai = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;

private:
    std::function<void()> _aoAbrir;
};

// The report dialog: name, request, schedule typed in words ("toda segunda 9h") and zone. An
// untouched schedule text keeps the stored schedule, one the words cannot say included.
class FormularioDeRelatorio : public QDialog {
    Q_OBJECT
public:
    FormularioDeRelatorio(const RelatorioProgramado* existente, QString fusoPadrao, QWidget* pai = nullptr);

    QString nome() const;
    QString pedido() const;
    QString fuso() const;
    // The effective schedule: the stored one while the text is as first shown, else the words
    // read back; none when they say nothing the grammar knows.
    std::optional<AgendaDeRelatorio> agenda() const;
    bool podeSalvar() const;
    void accept() override;

    QLineEdit* campoNome = nullptr;
    QPlainTextEdit* campoPedido = nullptr;
    QLineEdit* campoAgenda = nullptr;
    QLineEdit* campoFuso = nullptr;

private:
    void _atualizar();
    std::optional<AgendaDeRelatorio> _guardada;
    QString _agendaMostrada;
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
