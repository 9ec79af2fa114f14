#pragma once

// The recovery address of the signed-in account: a second e-mail, confirmed with a
// 6-digit code the account server mails to it, used to get back into the account when
// the main address is lost. Nothing is kept on this device.

#include "core/app_state/servicos.h"
#include "sync/zu_sync.h"
#include "ui/base/servicos_da_interface.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class RecuperacaoPage : public QWidget {
    Q_OBJECT
public:
    // Asks the account server of the sync profile of `provedores`.
    // `avisos`: the theme's changes, on which the page is built again.
    explicit RecuperacaoPage(Provedores& provedores = servicos::provedores(), QWidget* pai = nullptr,
                             tema::Avisos& avisos = servicos_ui::avisos());
    ~RecuperacaoPage() override;

    // Pushes the page on the root navigator; completes when it closes.
    static QCoro::Task<> abrir(Provedores& provedores = servicos::provedores());

    QString endereco;
    bool confirmado = false;
    bool carregando = true;
    bool ocupado = false;
    bool aguardandoCodigo = false;
    QString aviso;

    QLineEdit* campoEndereco() const { return _campoEndereco; }
    QLineEdit* campoCodigo() const { return _campoCodigo; }
    QPushButton* botao(const QString& nome) const;

Q_SIGNALS:
    void fechou();

private:
    // The account client of one request; none without a sync provider.
    std::optional<ZuSync> _cliente() const;
    enum class Desfecho { feito, falhou, fechada };
    // One request to the account server with the page busy meanwhile. A failure is shown
    // as the notice; on success the caller updates the page.
    QCoro::Task<Desfecho> _pedir(std::function<QCoro::Task<Json>(const ZuSync&)> pedido);
    void _montar();
    void _atualizar();
    void _fechar();

    Provedores& _provedores;
    QString _chave;
    bool _fechado = false;
    QWidget* _girando = nullptr;
    QWidget* _corpo = nullptr;
    QWidget* _cartao = nullptr;
    QLabel* _enderecoNoCartao = nullptr;
    QWidget* _formulario = nullptr;
    QLineEdit* _campoEndereco = nullptr;
    QPushButton* _mandar = nullptr;
    QLineEdit* _campoCodigo = nullptr;
    QPushButton* _confirmarBotao = nullptr;
    QLabel* _aviso = nullptr;

    // The short line a failed request shows.
    static QString _humano(std::exception_ptr falha);
    QCoro::Task<> _carregar();
    QCoro::Task<> _mandarCodigo();
    QCoro::Task<> _confirmar();
    QCoro::Task<> _remover();
    void _trocar();
};
