#pragma once

// The workspaces centre reached from the rail's "Conexões": the connections list, the
// controller behind the places centre. It keeps what only the network can tell (which SSH
// connections the account's cloud holds, which team AI rooms run on team members' PCs and
// whether those PCs are available), gathers the places on every rebuild, builds the detail
// of the selected place and carries out the add actions and every place action. Look-ups
// carry generation counters and the account they started under: only the newest applies
// its result, never after the account changed or the screen went away.

#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "core/projetos/credencial_ssh_nuvem.h"
#include "core/projetos/lugares_trabalho.h"
#include "core/projetos/projeto.h"
#include "core/tarefas/missao_longa.h"
#include "core/terminal/terminal.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/conexoes/conexoes_central.h"
#include "ui/conexoes/dialogo_de_novo_projeto.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class ConversaAberta;
class ListaDeConversas;
class SessaoDaConta;
class SincroniaDaConta;
class ZuSync;
namespace relogio {
class Temporizador;
}

// The services the connections screens read and drive, each the process's own unless a test
// gives another.
struct ServicosDasConexoes {
    SessaoDaConta& sessao = servicos::sessaoDaConta();
    ListaDeConversas& lista = servicos::lista();
    ConversaAberta& conversaAberta = servicos::conversaAberta();
    SincroniaDaConta& sincronia = servicos::sincronia();
    // The reconnection of a conversation's remote project.
    Religador& religador = servicos::religador();
    // The registered projects, their terminals and the long missions running in them.
    Projetos& projetos = servicos::projetos();
    Terminais& terminais = servicos::terminais();
    MissoesLongas& missoes = servicos::missoesLongas();
    // The local store: the local account, the chat folders and the saved SSH credentials.
    Store& loja = servicos::store();
    // The local fence's folders (asked for when the list starts: the permissions are made when
    // first asked for), the log of connections and the automatic reconnection.
    std::function<Permissoes&()> permissoes = &servicos::permissoes;
    DiarioDeConexoes& diario = servicos::diarioDeConexoes();
    ConexaoAutomatica& conexaoAutomatica = servicos::conexaoAutomatica();
    // The screens in the layout, closed when a place's chat opens; the theme's change signal.
    TelasNoLayout& telas = servicos_ui::telasNoLayout();
    tema::Avisos& avisos = servicos_ui::avisos();
    // The phone bridge (the computers paired for their local AI), made when first asked for.
    std::function<PonteCelularApp&()> ponteCelular = &servicos::ponteCelular;
    std::function<LogosDaIaLocal&()> logosDosModelos = &servicos::logosDosModelos;
    static ServicosDasConexoes doSistema();
};

class ListaDeConexoes : public QWidget {
    Q_OBJECT
public:
    explicit ListaDeConexoes(ServicosDasConexoes servicos = ServicosDasConexoes::doSistema(),
                             QWidget* pai = nullptr);
    ~ListaDeConexoes() override;

    static constexpr qint64 intervaloDaConsultaMs = 30'000;
    static constexpr qint64 limiteDaEquipeMs = 10'000;

    // What tests and the screen read of the state.
    CentralDeLugares* central() const { return _central; }
    bool olhando() const { return _olhando; }
    bool temTemporizador() const { return _temporizador != nullptr; }
    const QHash<QString, Json>& sessoesNaNuvem() const { return _sessoesNaNuvem; }
    const QList<SalaNoPcCompartilhado>& salas() const { return _salas; }
    const QHash<QString, EstadoDoLugar>& estadoDosPcs() const { return _estadoDosPcs; }
    // The notices shown so far, newest last.
    const QStringList& avisos() const { return _avisos; }
    // The places of the last gathering.
    const LugaresReunidos& reunidos() const { return _reunidos; }

    // The sources of the gathering, as they are now.
    FontesDosLugares fontes() const;

    void mudouParaTeste();
    QCoro::Task<> olharParaTeste();
    QCoro::Task<> verPcEquipeParaTeste(QString lugarId);
    QCoro::Task<> adicionarParaTeste(AbaDeLugares aba, QWidget* contexto);
    QCoro::Task<> agirParaTeste(LugarDeTrabalho lugar, AcaoDoLugar acao, QWidget* controle);
    QCoro::Task<> porNaNuvemParaTeste(Projeto p);
    QCoro::Task<bool> tirarDaNuvemParaTeste(Projeto p, bool calado = false);
    // Tries the connection's stored credentials without keeping the connection; the line
    // shows in the detail's facts.
    QCoro::Task<> testarParaTeste(Projeto p);
    QCoro::Task<> novaPastaParaTeste(QWidget* contexto);
    QWidget* detalheParaTeste(const LugarDeTrabalho& lugar);

    // Seams the screen fills with the real dialogs; tests answer them.
    // The folder picker ("Escolher"); none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*)> escolherPasta;
    // The dialog that offers a connection's key to the cloud: the PEM text to send, or none.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString, CredencialSshNuvem)> perguntarChave;
    // A name prompt in a drop-down under the control; none when dismissed.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString, QString)> pedirTexto;
    // "Criar projeto"'s dialog (its "Escolher outra pasta…" through escolherPasta); none when
    // cancelled.
    std::function<QCoro::Task<std::optional<PedidoDeNovoProjeto>>(QWidget*)> pedirNovoProjeto;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    struct Par {
        QString conta;
        QString local;
        bool operator==(const Par&) const = default;
    };
    Par _par() const;
    bool _mostrada() const;
    void _reconstruir();
    std::optional<ZuSync> _cliente(QString chave) const;
    QCoro::Task<std::optional<ZuSync>> _clienteAgora() const;
    QCoro::Task<> _seguro(QCoro::Task<> acao);
    QCoro::Task<> _conectar(Projeto p);
    QCoro::Task<> _novoSsh(QWidget* controle, std::optional<Projeto> pre);
    QCoro::Task<> _abrirPasta();
    // Makes the new project's folder (and its repository when asked) and registers it.
    QCoro::Task<> _criarProjeto(QWidget* contexto);
    QCoro::Task<> _trocarDono(Projeto p, QString dono);
    bool _nuvemLiberada(const Projeto& p);
    std::optional<Json> _sessaoDe(const Projeto& p) const;
    void _irAoChat();
    void _iniciar();
    void _parar();

    ServicosDasConexoes _s;
    QString _esteComputador;
    QHash<QString, Json> _sessoesNaNuvem;
    bool _olhando = false;
    QList<SalaNoPcCompartilhado> _salas;
    QHash<QString, EstadoDoLugar> _estadoDosPcs;
    std::optional<QString> _pcEscolhido;
    qint64 _geracao = 0;
    qint64 _geracaoDoPc = 0;
    std::optional<QString> _contaOlhada;
    LugaresReunidos _reunidos;
    std::unique_ptr<relogio::Temporizador> _temporizador;
    QList<QMetaObject::Connection> _escutas;
    bool _iniciada = false;
    QStringList _avisos;
    // The last test's line per connection (catalogue identity).
    QHash<QString, QString> _testes;
    QSet<QString> _testando;
    CentralDeLugares* _central = nullptr;

    void _programarConsulta();
    QCoro::Task<> _olharEquipe(QString conta, qint64 geracao);
    QCoro::Task<> _excluir(Projeto p);

    // Attaches to a session the account's cloud holds open: its cloud terminal.
    QCoro::Task<> _anexar(Projeto p, Json sessao);

    // Opens a team room's shared AI chat (its notice on failure).
    QCoro::Task<> _abrirSala(QString sala);
    void _aviso(const QString& texto);
};

// The page of the workspaces centre: inside a surface of the window (`embutida`), a panel
// with the heading "Conexões" over the list; otherwise a page with a title bar.
class ConexoesCentralPage : public QWidget {
    Q_OBJECT
public:
    explicit ConexoesCentralPage(bool embutida = false,
                                 ServicosDasConexoes servicos = ServicosDasConexoes::doSistema(),
                                 QWidget* pai = nullptr);
    ListaDeConexoes* lista() const { return _lista; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void _moldura();
    bool _embutida;
    ListaDeConexoes* _lista = nullptr;
    QWidget* _cabeca = nullptr;
};
