#pragma once

// Automatic connections: per local account, the SSH destinations of the person's
// projects that connect by themselves when the application runs, with this device's
// stored key or password only, retried after a transient failure with growing waits;
// a refused credential or a changed host identity parks the destination. A live
// connection is watched through its terminal's change notices: a connection that was
// closed parks the destination ("parada"), one that was lost is retried.

#include "core/registros/objetos_do_processo.h"
#include "core/ssh/falha_ssh.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Terminal;
namespace relogio {
class Temporizador;
}

struct DestinoAutomatico {
    QString host;
    QString usuario;
    int porta = 22;
    bool operator==(const DestinoAutomatico&) const = default;
};

enum class EstadoAutoConexao { desligada, conectando, conectada, aguardando, precisaEntrar, parada };

// The outcome of one automatic connection attempt.
struct SessaoAutomatica {
    bool conectado = false;
    std::optional<TipoDaFalhaSsh> falha;
    std::shared_ptr<Terminal> terminal;
    std::function<bool()> estaConectada;
    std::function<bool()> foiDesconectada;
};

// What the automatic connections use of the rest of the program: the settings store (the
// account, the switches, the connections made by hand before) and the one connection attempt
// the reconnection service makes for a destination. The root answers it with its objects as
// they are at each call.
class AnfitriaoDaConexaoAutomatica : public virtual StoreDoProcesso {
public:
    virtual ~AnfitriaoDaConexaoAutomatica() = default;
    // Makes one automatic connection.
    virtual QCoro::Task<SessaoAutomatica> conectarAutomatica(DestinoAutomatico destino) = 0;
};

class ConexaoAutomatica : public QObject {
    Q_OBJECT
public:
    // The program's switches are the root's, made on the root's host
    // (core/app_state/raiz/objetos_das_tarefas.cpp) and handed down; screens take them from
    // servicos.h.
    explicit ConexaoAutomatica(AnfitriaoDaConexaoAutomatica& anfitriao) : _anfitriao(anfitriao) {}
    ~ConexaoAutomatica() override;

    // The trimmed user, "@", the trimmed host in lower case, ":", the port.
    static QString chaveDe(const DestinoAutomatico& destino);

    // From now on the account, its switches and the default-on rule (a connection to the
    // destination was made by hand before) come from the settings store, and every change of
    // the switches is saved there; called once by the start-up. Before it nothing is read or
    // saved: no account, every destination off.
    void usarLoja();

    // Forgets destinations no longer listed, switches on the ones used before, then
    // tries every switched-on destination that is idle; waits for these attempts.
    QCoro::Task<> iniciar(QList<DestinoAutomatico> destinos);
    // Stops everything and forgets the loaded account.
    void pararTudo();
    EstadoAutoConexao estadoDe(const QString& chave);
    bool ligadaPara(const QString& chave);
    bool global();
    // Switched on, with the global switch on.
    bool ativaPara(const QString& chave);

    // Switching on connects nothing by itself; switching off stops the retries but
    // leaves an open connection open.
    QCoro::Task<> definir(DestinoAutomatico destino, bool ligada);
    // Off stops every retry; on connects nothing until the next start.
    QCoro::Task<> definirGlobal(bool ligado);
    // The person connected to it by hand: on, unless the person switched it off.
    QCoro::Task<> registrarUso(DestinoAutomatico destino);
    // A connection made by hand succeeded: while the destination is switched on (with the
    // global switch on) it is watched as an automatic one, its retries dropped.
    void observar(DestinoAutomatico destino, SessaoAutomatica sessao);
    // One attempt at once; also for a destination parked on its credential or identity.
    QCoro::Task<> tentarAgora(DestinoAutomatico destino);

    int tentativasDeParaTeste(const QString& chave) const { return _tentativas.value(chave); }
    bool temReligacaoParaTeste(const QString& chave) const { return _esperas.contains(chave); }
    bool acompanhaParaTeste(const QString& chave) const { return _acompanhados.contains(chave); }

Q_SIGNALS:
    void mudou();

private:
    AnfitriaoDaConexaoAutomatica& _anfitriao;
    void _carregar();
    QCoro::Task<> _salvar();
    bool _ligadaPorPadrao(const DestinoAutomatico& destino) const;
    QCoro::Task<> _tentar(QString chave, qint64 geracao);
    void _falhou(const QString& chave, TipoDaFalhaSsh tipo, qint64 geracao);
    void _pararAgendamentos();
    // Listens to the terminal of a live connection until it is no longer connected.
    void _acompanhar(const QString& chave, const SessaoAutomatica& sessao, qint64 geracao);
    void _pararDeAcompanhar(const QString& chave);
    void _pararDestino(const QString& chave);
    bool _ativa(const QString& chave) const { return _global && _ligadas.contains(chave); }

    std::optional<QString> _contaCarregada;
    bool _naLoja = false;
    bool _global = true;
    QSet<QString> _ligadas;
    QSet<QString> _desligadas;
    bool _legado = false;
    QHash<QString, EstadoAutoConexao> _estados;
    QHash<QString, int> _tentativas;
    QHash<QString, std::shared_ptr<relogio::Temporizador>> _esperas;
    QHash<QString, DestinoAutomatico> _conhecidos;
    QHash<QString, qint64> _emCurso;
    struct Acompanhado {
        std::weak_ptr<Terminal> terminal;
        int ouvinte = 0;
        qint64 ficha = 0;
    };
    QHash<QString, Acompanhado> _acompanhados;
    qint64 _geracao = 0;
    qint64 _fichas = 0;
};
