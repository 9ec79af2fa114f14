#pragma once

// A block of prose the assistant drafted for the person (a fence tagged "text",
// "mensagem", "email"…): shown as text, always copyable and, once the answer has
// finished, editable in place with undo and redo of its saved edits. A save rewrites the
// block inside the stored message.
//
// The block's state (its text, the undo and redo stacks, editing and saving) lives under
// the block's key ("texto-editavel:<stretch>:<occurrence>"), not in the widget: the
// message view draws the block anew after every save, and the new drawing carries on.
// The window root keeps the states every message view shares.

#include "ui/base/servicos_da_interface.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class TextoRico;

// Stores a new text for the block: (its text now, the new text) -> whether it was stored.
using SalvarTextoDoBloco = std::function<QCoro::Task<bool>(QString, QString)>;

// The state of one block key.
class EstadoDoBlocoEditavel : public QObject {
    Q_OBJECT
public:
    QString texto;
    QString campo;
    QStringList anteriores;
    QStringList seguintes;
    bool editando = false;
    bool salvando = false;

Q_SIGNALS:
    void mudou();
};

// The states of the block keys, the most recently used last.
class EstadosDosBlocosEditaveis {
public:
    static constexpr int kLimiteDeChaves = 400;
    // The state of a key, made with `texto` when new; a known key takes a new text from its
    // message unless the person is editing or saving. At most 400 keys are kept.
    std::shared_ptr<EstadoDoBlocoEditavel> de(const QString& chave, const QString& texto);

private:
    QHash<QString, std::shared_ptr<EstadoDoBlocoEditavel>> _estados;
    QStringList _ordem;
};

class BlocoDeTextoEditavel : public QFrame {
    Q_OBJECT
public:
    // The block's state is the one `estados` keeps under `chave`.
    BlocoDeTextoEditavel(const QString& texto, const QString& chave, SalvarTextoDoBloco aoSalvar,
                         QWidget* pai = nullptr,
                         EstadosDosBlocosEditaveis& estados = servicos_ui::estadosDosBlocosEditaveis());
    ~BlocoDeTextoEditavel() override;

    bool podeSalvar() const { return bool(_aoSalvar); }
    const EstadoDoBlocoEditavel& estado() const { return *_estado; }
    QPlainTextEdit* campo() const { return _campo; }

    // The actions, as the buttons run them.
    void comecarEdicao();
    void cancelarEdicao();
    QCoro::Task<> salvar();
    QCoro::Task<> desfazer();
    QCoro::Task<> refazer();
    void copiar();

private:
    QCoro::Task<bool> _persistir(QString texto);
    void _mostrar();

    std::shared_ptr<EstadoDoBlocoEditavel> _estado;
    SalvarTextoDoBloco _aoSalvar;
    QPushButton* _editar = nullptr;
    QPushButton* _salvar = nullptr;
    QPushButton* _cancelar = nullptr;
    QProgressBar* _girando = nullptr;
    QToolButton* _desfazer = nullptr;
    QToolButton* _refazer = nullptr;
    QToolButton* _copiar = nullptr;
    TextoRico* _leitura = nullptr;
    QPlainTextEdit* _campo = nullptr;
};
