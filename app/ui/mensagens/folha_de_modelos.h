#pragma once

// The approved-template sheet of a conversation whose reply window has closed: the
// templates the controller offers, one chosen and its numbered variables filled while the
// preview follows, and its send. It talks only to the conversation controller; a template's
// capability serves one send, so a failed send loads a fresh catalogue instead of trying the
// old one again.

#include "mensagens/conversa/controle_conversa_mensagens.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class FolhaDeModelos : public QWidget {
    Q_OBJECT
public:
    // `fechar` closes the sheet after a send the server took (or may have taken), with whether
    // the local store failed to keep it.
    FolhaDeModelos(ControleConversaMensagens* controle, std::function<void(bool falhaLocal)> fechar,
                   QWidget* pai = nullptr);
    ~FolhaDeModelos() override;

    bool carregando() const { return !_modelos && !_aviso; }
    const std::optional<QList<ModeloDaConversa>>& modelos() const { return _modelos; }
    std::optional<ModeloDaConversa> escolhido() const { return _escolhido; }
    QString previa() const;
    void escolher(const ModeloDaConversa& modelo);
    void voltar();
    QCoro::Task<> enviar();

private:
    QCoro::Task<> _carregar();
    void _montar();
    bool _vale() const;

    QPointer<ControleConversaMensagens> _controle;
    std::function<void(bool)> _fechar;
    std::optional<QList<ModeloDaConversa>> _modelos;
    std::optional<QString> _aviso;
    std::optional<ModeloDaConversa> _escolhido;
    QList<QLineEdit*> _campos;
    bool _enviando = false;
    QVBoxLayout* _coluna = nullptr;
    QLabel* _previa = nullptr;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
};
