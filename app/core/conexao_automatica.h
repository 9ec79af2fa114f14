#pragma once

// Per local account, a global switch and a switch per SSH destination: every switched-on
// destination is connected when the application starts or the projects change, watched,
// and reconnected after a loss with a growing wait. Only credentials already stored on
// this device are used; a refused credential or a changed host identity parks the
// destination until the person acts. The connection itself is made by the connect
// function (the central state object's, through the terminals).

#include "core/falha_ssh.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace relogio {
class Temporizador;
}

struct DestinoAutomatico {
    QString host;
    QString usuario;
    int porta = 22;

    // "user@host:port": user and host trimmed, the host in lower case.
    QString chave() const;
};

// The outcome of one connection.
struct SessaoAutomatica {
    bool conectada = false;
    TipoDaFalhaSsh falha = TipoDaFalhaSsh::passageira; // when not connected
    QPointer<QObject> terminal;
    // Calls the function on every change of the terminal; answers the connection to drop.
    std::function<QMetaObject::Connection(std::function<void()>)> ouvir;
    // The terminal's SSH client exists and its transport has not ended.
    std::function<bool()> viva;
    // The terminal no longer names a server: the person closed the session there.
    std::function<bool()> fechadaPeloTerminal;
};

enum class EstadoAutoConexao { desligada, conectando, conectada, aguardando, precisaEntrar, parada };

class ConexaoAutomatica : public QObject {
    Q_OBJECT
public:
    static ConexaoAutomatica& instance();

    // Given by the central state object.
    std::function<QString()> chaveDaConta;
    std::function<std::optional<QString>(const QString& conta)> ler;
    std::function<QCoro::Task<bool>(QString conta, QString texto)> gravar;
    std::function<QCoro::Task<SessaoAutomatica>(DestinoAutomatico)> conectar;
    std::function<bool(const DestinoAutomatico&)> ligadaPorPadrao;
    std::function<qint64(int tentativa)> esperaParaReligar = &falha_ssh::esperaParaReligar;

    static QString chaveDe(const DestinoAutomatico& destino) { return destino.chave(); }

    // Completes when the first attempts have ended.
    QCoro::Task<> iniciar(QList<DestinoAutomatico> destinos);

    bool global();
    bool ligadaPara(const QString& chave);
    bool ativaPara(const QString& chave);
    EstadoAutoConexao estadoDe(const QString& chave);

    // Switching on connects nothing by itself; switching off stops the watch and the
    // retries but leaves an open connection open.
    QCoro::Task<> definir(DestinoAutomatico destino, bool ligada);
    QCoro::Task<> definirGlobal(bool ligado);
    // The person connected to it by hand: on, unless the person switched it off.
    QCoro::Task<> registrarUso(DestinoAutomatico destino);
    // A connection made by hand succeeded: watched as an automatic one.
    void observar(const DestinoAutomatico& destino, SessaoAutomatica sessao);
    // Also reaches a destination parked on its credential or host identity.
    QCoro::Task<> tentarAgora(DestinoAutomatico destino);
    // Account change, sign-out, shutdown: the next read loads the account again.
    void pararTudo();
    void dispose();

    // Test-only.
    void _reiniciarParaTeste();
    int _tentativasDe(const QString& chave) const { return _tentativas.value(chave); }
    bool _temReligacao(const QString& chave) const { return _temporizadores.count(chave) > 0; }

Q_SIGNALS:
    void mudou();

private:
    ConexaoAutomatica() = default;
    QString _contaAtual() const;
    void _carregar();
    QCoro::Task<> _salvar();
    QCoro::Task<> _tentar(QString chave, quint64 geracao);
    void _falhou(const QString& chave, TipoDaFalhaSsh tipo, quint64 geracao);
    void _acompanhar(const QString& chave, const SessaoAutomatica& sessao, quint64 geracao);
    void _terminalMudou(const QString& chave, const SessaoAutomatica& sessao, quint64 geracao);
    void _pararReligacao(const QString& chave);
    void _removerOuvinte(const QString& chave);
    void _pararDestino(const QString& chave);
    void _pararAgendamentos();
    void _mudar(const QString& chave, EstadoAutoConexao estado);

    std::optional<QString> _contaCarregada;
    bool _global = true;
    QSet<QString> _ligadas;
    QSet<QString> _desligadas;
    bool _legado = false;
    QHash<QString, EstadoAutoConexao> _estados;
    QHash<QString, int> _tentativas;
    std::map<QString, std::unique_ptr<relogio::Temporizador>> _temporizadores;
    QHash<QString, QMetaObject::Connection> _ouvintes;
    QHash<QString, DestinoAutomatico> _conhecidos;
    quint64 _geracao = 0;
    QHash<QString, quint64> _emVoo;
    quint64 _ultimoToken = 0;
};
