#pragma once

// Launch at login: an XDG autostart entry that starts the program hidden in the tray
// ("--segundo-plano"). The entry's presence is the state; listeners hear every change.

#include "core/registros/objetos_do_processo.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>

class InicioComSistema : public QObject {
    Q_OBJECT
public:
    // The state is recorded in the settings store `anfitriao` answers at that moment.
    explicit InicioComSistema(StoreDoProcesso& anfitriao) : _anfitriao(anfitriao) {}

    static constexpr const char* rotulo = "ia.lumora.chat";

    bool suportado() const;
    bool ativo() const { return _ativo; }
    // The autostart entry: $XDG_CONFIG_HOME (else the home's ".config") + "/autostart/" + label + ".desktop".
    QString arquivo() const;
    // HOME, else USERPROFILE, else empty.
    static QString home();
    QString executavel() const;

    // The state becomes whether the entry exists.
    QCoro::Task<> carregar();
    // On: throws ErroDeEstado("autostart_home_missing") without a home folder, or the
    // file system's error; off: deletes the entry. Then records the state
    // ("sinapse-iniciar-sistema") and notifies.
    QCoro::Task<> definir(bool ligar);

    // One argument of the entry's Exec key, quoted so that any path reads back as itself.
    static QString argumentoExecParaTeste(const QString& argumento);

    // Test-only.
    void definirExecutavelParaTeste(const QString& caminho) { _executavel = caminho; }

Q_SIGNALS:
    void mudou();

private:
    StoreDoProcesso& _anfitriao;
    bool _ativo = false;
    QString _executavel;

    // The entry's whole content for an executable path.
    static QByteArray _conteudo(const QString& executavel);
};

namespace inicio_com_sistema {

// The hook run when the person creates the first companion: turns launch at login on,
// then the close-to-tray preference; fails when either fails. Set only in the main
// window process, when its tray starts.
std::function<QCoro::Task<>()>& aoCriarPrimeiraSinapse();

} // namespace inicio_com_sistema
