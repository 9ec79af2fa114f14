#pragma once

// One SFTP channel per conversation, handed out again while it belongs to the same SSH
// client and the same owner. The operations of one conversation run strictly one after
// another, so two tool calls never open two channels or close one the other just took;
// conversations do not wait for each other. The cache closes the channels it holds, never an
// SSH client. The tool executor owns the one instance.

#include "core/ssh/canal_sftp.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

class ClienteSsh;
class FilaSerial;

class CacheSftpDaConversa {
public:
    CacheSftpDaConversa();
    ~CacheSftpDaConversa();
    CacheSftpDaConversa(const CacheSftpDaConversa&) = delete;
    CacheSftpDaConversa& operator=(const CacheSftpDaConversa&) = delete;

    // The conversation's channel on `cliente` opened under `dono`: the cached one when both
    // match, else a new one (a stale entry is closed first). `aindaVale` answers whether the
    // caller's situation still holds; it is asked before, after closing a stale entry and
    // after opening, and a new channel is closed again when it no longer holds. None when it
    // does not hold; its errors and the opening's pass through.
    QCoro::Task<std::shared_ptr<canal_sftp::CanalAberto>> obter(QString conversaId,
                                                               std::shared_ptr<ClienteSsh> cliente, QString dono,
                                                               std::function<bool()> aindaVale);
    // Forgets the conversation's channel and closes it; nothing when there is none.
    QCoro::Task<> invalidar(QString conversaId);

    // How many conversations hold a channel.
    qsizetype tamanho() const { return _entradas.size(); }

private:
    struct Entrada {
        std::shared_ptr<ClienteSsh> cliente;
        QString dono;
        std::shared_ptr<canal_sftp::CanalAberto> sftp;
    };
    template <typename T> QCoro::Task<T> _naVez(QString conversaId, std::function<QCoro::Task<T>()> acao);
    QCoro::Task<std::shared_ptr<canal_sftp::CanalAberto>> _obter(QString conversaId,
                                                                std::shared_ptr<ClienteSsh> cliente, QString dono,
                                                                std::function<bool()> aindaVale);
    // Closes within 3 s; every failure and the limit are ignored.
    static QCoro::Task<> _fechar(std::shared_ptr<canal_sftp::CanalAberto> sftp);

    QHash<QString, Entrada> _entradas;
    QHash<QString, std::shared_ptr<FilaSerial>> _pendentes;
};
