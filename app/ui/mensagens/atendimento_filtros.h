#pragma once

// The customer-service filter bar of the inbox: the inbox's own filter controls first, then,
// once some account's customer-service data is loaded, the views "Atrasadas", "Adiadas" and
// "Importante" and a menu of every loaded account's labels. It keeps one customer-service
// client per channel account of the inbox, reloads them every 60 s one after the other, and
// hands the inbox a new filter value whenever the data or the choice changes (many changes in
// one turn of the event loop give one value).
//
// A client that stopped being current (another account signed in) is replaced when the inbox
// lists its account again, so switching back to an account shows its data again at once.

#include "core/base/relogio.h"
#include "mensagens/atendente/atendimento_modelos.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class AtendimentoCliente;
class QHBoxLayout;
class QPushButton;
class QToolButton;

class FiltrosAtendimento : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kRecargaMs = 60'000;

    FiltrosAtendimento(QStringList contas, QWidget* inicio, std::function<void(FiltroAtendimento)> aoMudar,
                       QWidget* pai = nullptr);
    ~FiltrosAtendimento() override;

    // The inbox's accounts changed: clients of accounts no longer listed go, new ones come
    // (a list with the same ids in the same order changes nothing).
    void definirContas(const QStringList& contas);

    // The choice, as the chips and the menu set it: a view ("", "atrasadas", "adiadas",
    // "importante"; the chosen one again clears it) and a menu value ("" for none, else
    // "<account>|<label id>").
    void escolherVisao(const QString& visao);
    void escolherEtiqueta(const QString& valor);

    const QString& visao() const { return _visao; }
    const QString& etiqueta() const { return _etiqueta; }
    const QString& contaDaEtiqueta() const { return _contaDaEtiqueta; }
    // The label menu's entries (value, text), in order, as the bar shows them.
    QList<std::pair<QString, QString>> entradasDeEtiqueta() const;
    // The accounts with a client, in insertion order.
    QStringList contasComCliente() const;
    AtendimentoCliente* cliente(const QString& conta) const;

private:
    void _sincronizar();
    QCoro::Task<> _carregar();
    void _mudou();
    void _publicar();
    void _reconstruir();
    bool _algumAtual() const;

    QStringList _contas;
    QWidget* _inicio = nullptr;
    std::function<void(FiltroAtendimento)> _aoMudar;
    std::vector<std::pair<QString, std::unique_ptr<AtendimentoCliente>>> _clientes;
    QString _visao, _etiqueta, _contaDaEtiqueta;
    relogio::Temporizador _recarga;
    bool _carregando = false;
    bool _publicacaoMarcada = false;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);

    QHBoxLayout* _linha = nullptr;
    QList<QPushButton*> _chips;
    QToolButton* _menu = nullptr;
};
