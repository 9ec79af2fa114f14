#pragma once

// The page that carries a provider to another device: a switch "Enviar" / "Receber"
// and below it only the selected panel. The send panel keeps a fresh code (with its
// box on the rendezvous) or a fresh QR on screen; the receive panel opens a typed
// code's box and installs the provider here after the person confirms it.

#include "core/app_state/servicos.h"
#include "core/registros/models_provedor.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class Rendezvous;
struct Pacote;
namespace relogio {
class Temporizador;
}

// The QR drawing of a text: 340 by 340 on white with a 12-point margin; a null image
// when the text does not fit in a QR.
QImage desenharQr(const QString& texto);

class PainelEnviar : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kVidaDoCodigoUs = 30'000'000;
    static constexpr qint64 kVidaDoQrUs = 60'000'000;
    static constexpr int kRetentativas = 3;
    static constexpr int kMaiorQr = 1700;

    // Sends one of the profiles of `provedores`, with its key.
    // `store` gives this device's name, which the package carries.
    explicit PainelEnviar(Provedores& provedores = servicos::provedores(), QWidget* pai = nullptr,
                          const Store& store = servicos::store());
    ~PainelEnviar() override;

    QCoro::Task<> girarCodigoParaTeste();
    std::optional<Pacote> montarPacoteParaTeste() const;
    void tiqueParaTeste();
    void trocarAbaParaTeste(int aba);
    void escolherParaTeste(const QString& id);
    // Whole seconds left, 0..30 and 0..60.
    int restaCodigoParaTeste() const;
    int restaQrParaTeste() const;

    // What the panel shows, for the screen and its tests.
    std::optional<ProviderProfile> escolhido;
    QString chave;
    // The vault did not answer when the key was read: no package is made.
    bool chaveIlegivel = false;
    bool carregandoChave = true;
    int aba = 0;
    std::optional<QString> codigo, idDaCaixa, textoQr;
    std::optional<qint64> publicadoEmUs, qrEmUs;
    bool codigoOcupado = false, qrOcupado = false;
    std::optional<QString> erroCodigo, erroQr;

private:
    void _redesenhar();
    QWidget* _codigoNaTela();
    QWidget* _qrNaTela();
    Provedores& _provedores;
    const Store& _store;
    QVBoxLayout* _coluna;
    QWidget* _corpo = nullptr;
    // The countdown moves every second without rebuilding the panel (an open
    // provider list would close otherwise).
    QPointer<QLabel> _rotuloResta;
    QPointer<QProgressBar> _barraResta;
    std::unique_ptr<relogio::Temporizador> _relogio;
    std::unique_ptr<Rendezvous> _rendezvous;

    void _carregarChave();
    QCoro::Task<> _girarQr();
};

class PainelReceber : public QWidget {
    Q_OBJECT
public:
    // Asks the person before a received provider is installed; tests answer here.
    static std::function<bool(QWidget*, const QString& titulo, const QString& texto)>& confirmar();

    // Installs a received profile in `provedores`, its key in the vault of `store`.
    explicit PainelReceber(Provedores& provedores = servicos::provedores(), QWidget* pai = nullptr,
                           Store& store = servicos::store());

    QCoro::Task<> porCodigoParaTeste();

    QLineEdit* campo() const { return _campo; }
    QPushButton* botao() const { return _botao; }
    bool ocupado = false;
    std::optional<QString> erro, sucesso;

private:
    void _redesenhar();
    Provedores& _provedores;
    Store& _store;
    QLineEdit* _campo;
    QPushButton* _botao;
    QLabel* _erro;
    QLabel* _sucesso;

    QCoro::Task<> _aplicar(Pacote pacote);
};

class PareamentoPage : public QWidget {
    Q_OBJECT
public:
    // Both panels work on `provedores` and `store`.
    explicit PareamentoPage(Provedores& provedores = servicos::provedores(), QWidget* pai = nullptr,
                            Store& store = servicos::store());
    void mostrar(int lado); // 0 = Enviar, 1 = Receber
    QWidget* painel() const { return _painel; }

private:
    Provedores& _provedores;
    Store& _store;
    QVBoxLayout* _coluna;
    QButtonGroup* _troca;
    QPointer<QWidget> _painel;
};
