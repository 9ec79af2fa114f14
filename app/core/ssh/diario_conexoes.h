#pragma once

// The connection log: on this device only, a bounded history of SSH connection events per
// signed-in account (attempts, connections, drops, disconnections, failures by kind, and
// the AI's commands over SSH with their duration and exit code). No command text and no
// output are kept. An event belongs to the account signed in when its connection began:
// an event of an account no longer signed in is dropped.

#include "core/base/fila_serial.h"
#include "core/base/json.h"
#include "core/ssh/anfitriao_do_ssh.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

enum class EventoDeConexao { conectando, conectou, retomou, caiu, desconectou, erro, comando };
enum class FalhaDeConexao { autenticacao, identidade, rede, outra };

struct RegistroDeConexao {
    // "ssh:" + user + "@" + host in lower case + ":" + port; at most 500 characters.
    QString destino;
    EventoDeConexao evento = EventoDeConexao::conectando;
    QDateTime em;
    // The kind of failure of an `erro`.
    std::optional<FalhaDeConexao> falha;
    // How long the connection took (conectou, retomou) or the command ran (comando), in ms.
    std::optional<qint64> duracao;
    // The command's exit code (comando).
    std::optional<int> codigo;

    Json toJson() const;
    bool operator==(const RegistroDeConexao&) const = default;
};

namespace diario_conexoes {
QString nomeDoEvento(EventoDeConexao e);
std::optional<EventoDeConexao> eventoDeNome(const QString& nome);
QString nomeDaFalha(FalhaDeConexao f);
std::optional<FalhaDeConexao> falhaDeNome(const QString& nome);
// The destination terminals write: "ssh:" + user + "@" + host in lower case + ":" + port.
QString destinoSsh(const QString& usuario, const QString& host, int porta);
} // namespace diario_conexoes

class DiarioDeConexoes : public QObject {
    Q_OBJECT
public:
    // The program's log is the root's, made on the root's host
    // (core/app_state/raiz/objetos_das_integracoes.cpp): the wings that write to it reach it
    // through their host, the screens through servicos.h.
    explicit DiarioDeConexoes(AnfitriaoDoSsh& anfitriao);

    // The stored log of an account, and its writer (the host's settings store by default).
    std::function<std::optional<QString>(const QString& conta)> leitor;
    std::function<QCoro::Task<bool>(QString conta, QString texto)> escritor;

    // The signed-in account (read through app_state::contaDeSync()); empty when nobody is
    // signed in.
    QString conta() const;
    // Adds one event for `conta` (the account when the connection began); dropped when that
    // is no longer the current account or the destination is longer than 500 characters.
    void anotar(RegistroDeConexao registro, const QString& conta);
    // The events of exactly that destination, newest first, at most `limite` (0..200).
    QList<RegistroDeConexao> registros(const QString& destino, int limite = 50);
    // Reading or writing the log failed on this device.
    bool falhou() const { return _falhou; }
    // Resumes once every write asked for so far has ended.
    QCoro::Task<> gravacoesFeitas();

    static constexpr int limitePorDestino = 200;
    static constexpr int limiteTotal = 1'000;
    static constexpr int maiorDestino = 500;

Q_SIGNALS:
    // After each event added.
    void mudou();

private:
    void _carregar();
    void _limitar();
    QString _texto() const;
    void _agendarGravacao();
    QCoro::Task<> _gravar(QString paraConta, QString texto);

    std::optional<QString> _contaCarregada;
    QList<RegistroDeConexao> _registros;
    FilaSerial _gravacoes;
    bool _falhou = false;
    // Records changed since the last write took the log; a write is queued that has not.
    bool _sujo = false;
    bool _agendada = false;
};
