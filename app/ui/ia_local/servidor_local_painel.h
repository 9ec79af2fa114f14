#pragma once

// The local API server's panel: the on/off switch, the port, the local-network switch with
// its allowlist, the base address, the key button (the key is copied, never shown), the
// profiles the server offers and which are in memory, the speed, the newest requests and
// ready-made client examples. It keeps only its own fields and error; everything else is read
// from the controller on every change, so the server outlives the panel.

#include "ia_local/servidor_local/servidor_api_local.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class ControladorServidorLocal;
class IaLocal;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

class ServidorLocalPainel : public QWidget {
    Q_OBJECT
public:
    ServidorLocalPainel(ControladorServidorLocal& controlador, IaLocal& ia, QWidget* pai = nullptr);

    // The configuration the fields give, or none (port outside 1024 to 65535, or addresses the
    // server refuses). With the switch off the addresses are ignored.
    static std::optional<ConfigServidorApi> configDosCampos(const QString& porta, const QString& ips,
                                                            bool redeLocal);
    // One request-log line: "status  route  N ms[ · T tokens]".
    static QString linhaDoRegistro(const RegistroApiLocal& r);
    // The five examples (title, text) for a base address and a model name.
    static QList<std::pair<QString, QString>> exemplos(const QString& baseUrl, const QString& modelo);

    QString erroDoPainel() const { return _erro; }

private:
    void _alternar(bool ligar);
    void _atualizar();
    QWidget* _exemplo(const QString& titulo, const QString& texto);

    ControladorServidorLocal& _controlador;
    IaLocal& _ia;
    QString _erro;
    QAbstractButton* _interruptor = nullptr;
    QProgressBar* _progresso = nullptr;
    QLabel* _semIa = nullptr;
    QLabel* _rotuloDoErro = nullptr;
    QLineEdit* _porta = nullptr;
    QAbstractButton* _redeLocal = nullptr;
    QWidget* _blocoDosIps = nullptr;
    QLineEdit* _ips = nullptr;
    QLabel* _baseUrl = nullptr;
    QLabel* _dicaDaRede = nullptr;
    QWidget* _linhaDaChave = nullptr;
    QToolButton* _copiarChave = nullptr;
    QVBoxLayout* _perfis = nullptr;
    QLabel* _velocidade = nullptr;
    QVBoxLayout* _registros = nullptr;
    QVBoxLayout* _exemplos = nullptr;
    QString _assinaturaDosPerfis;
    QString _assinaturaDosRegistros;
    QString _assinaturaDosExemplos;
};
