#pragma once

// The desktop behaviours around a composer's text field: the paste shortcut and the
// field's own paste action first look for files or an image on the clipboard and hand
// them over as attachments, pasting plain text only when there are none; files dragged
// from the desktop can be dropped on the composer, which shows a hint while they hover.
// On this desktop the paste shortcut is Control+V (the command key of other systems).

#include "core/fila_prompts/anexos.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QKeyEvent;
class QLabel;

namespace entrada_desktop {

// A key press of V with Control held and neither Alt nor Shift; not a repeat.
bool ehAtalhoDeColar(const QKeyEvent& evento);
// The clipboard's files, in order; else its image as one "clipboard.png" without a path;
// else nothing.
QCoro::Task<QList<ArquivoEscolhido>> lerArquivosDaAreaDeTransferencia();

} // namespace entrada_desktop

using AoReceberArquivos = std::function<QCoro::Task<>(QList<ArquivoEscolhido>)>;

// The drop area over a composer: accepts dropped files while enabled and idle, covers
// itself with the hint "Solte os arquivos aqui" while files hover, and hands a drop over
// one at a time.
class SoltarArquivosDesktop : public QWidget {
    Q_OBJECT
public:
    explicit SoltarArquivosDesktop(QWidget* filho, QWidget* pai = nullptr);

    AoReceberArquivos aoSoltar;
    std::function<void(std::exception_ptr)> aoErro;

    void definirHabilitado(bool habilitado);
    bool habilitado() const { return _habilitado; }
    bool pairando() const { return _pairando; }
    bool recebendo() const { return _recebendo; }
    // A child that takes drops of its own (a text field) sends them here instead.
    void vigiar(QWidget* filho);
    QWidget* sobreposicao() const { return _sobreposicao; }

protected:
    void dragEnterEvent(QDragEnterEvent* evento) override;
    void dragMoveEvent(QDragMoveEvent* evento) override;
    void dragLeaveEvent(QDragLeaveEvent* evento) override;
    void dropEvent(QDropEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    bool _aceita() const;
    void _definirPairando(bool pairando);
    bool _tratar(QEvent* evento);

    bool _habilitado = true;
    bool _pairando = false;
    bool _recebendo = false;
    QWidget* _sobreposicao = nullptr;
};

class EntradaDesktop : public QWidget {
    Q_OBJECT
public:
    EntradaDesktop(QPlainTextEdit* foco, QWidget* filho, QWidget* pai = nullptr);
    ~EntradaDesktop() override;

    // Receives the clipboard's files or image and the dropped files.
    AoReceberArquivos aoReceberArquivos;
    // Called after plain text was pasted.
    std::function<void()> aoColarTexto;
    // Pastes the clipboard's text while `valido` holds (none: into the field, over its
    // selection, as the field's own paste would).
    std::function<QCoro::Task<>(std::function<bool()> valido)> colarTexto;
    // Identifies the composer's context; a paste whose identity changed meanwhile ends
    // without effect.
    std::function<QString()> identidade;
    // How the clipboard's files are read (tests hold the read at a gate).
    std::function<QCoro::Task<QList<ArquivoEscolhido>>()> lerArquivos;
    // Shows the paste error ("Não consegui colar o anexo"); the default shows a top notice.
    std::function<void(const QString&)> aoAvisar;

    void definirHabilitado(bool habilitado);
    bool habilitado() const { return _habilitado; }
    // Another text field takes the place of the wrapped one.
    void definirFoco(QPlainTextEdit* foco);
    QPlainTextEdit* foco() const { return _foco; }
    bool colando() const { return _colando; }
    SoltarArquivosDesktop* soltar() const { return _soltar; }
    // The field's paste action and the paste shortcut end here.
    void pedirColagem();

Q_SIGNALS:
    // A paste ended (with or without effect).
    void colagemTerminou();

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    bool _ativo() const;
    void _mostrarErro();
    QCoro::Task<> _colar();
    void _atualizarSoltar();

    QPointer<QPlainTextEdit> _foco;
    SoltarArquivosDesktop* _soltar = nullptr;
    bool _habilitado = true;
    bool _colando = false;
};
