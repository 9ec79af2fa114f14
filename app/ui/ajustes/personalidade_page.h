#pragma once

// The personality page: the tone the assistant answers in, in every chat. The page edits
// a working copy (a ready tone, or free instructions helped by the house text and by
// one-tap behaviour shortcuts) and stores it only on save.

#include "core/app_state/servicos.h"
#include "data/personalidade.h"
#include "ui/ajustes/servicos_dos_ajustes.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace personalidade_page {

// Every tone in the order the drop-down lists them.
QList<TomPersonalidade> tons();
// The stored name of a tone ("amigavel", …).
QString nomeDoTom(TomPersonalidade tom);
// The drop-down's label of a tone, translated.
QString rotuloDaPersonalidade(TomPersonalidade tom);
// The line shown above the drop-down, translated.
QString descricaoDaPersonalidade(TomPersonalidade tom);

} // namespace personalidade_page

class PersonalidadePage : public QWidget {
    Q_OBJECT
public:
    // Typed input in the instructions stops at this many characters.
    static constexpr int kLimiteDoTexto = 8000;

    // Saves through `ajustes`.
    explicit PersonalidadePage(AjustesDaConversa& ajustes = servicos::ajustes(), QWidget* pai = nullptr,
                               ServicosDosAjustes servicos = {});

    // (chip label, instruction it adds), translated.
    static QList<QPair<QString, QString>> atalhosParaTeste();
    // Appends one instruction to the custom text as a "- " line and puts the cursor at the end.
    void adicionarParaTeste(const QString& instrucao);

    TomPersonalidade tomParaTeste = TomPersonalidade::amigavel;
    QPlainTextEdit* promptParaTeste = nullptr;
    bool salvandoParaTeste = false;
    bool alteradoParaTeste = false;
    // The last notice the page showed at the top of the window (empty until a save ends).
    QString aviso() const;

private:
    void _redesenhar();
    void _limitarDigitacao();

    AjustesDaConversa& _ajustes;
    QComboBox* _escolha = nullptr;
    QLabel* _descricao = nullptr;
    QWidget* _personalizada = nullptr;
    QWidget* _pronta = nullptr;
    QLabel* _contador = nullptr;
    QString _aviso;
    QPushButton* _salvarNaBarra = nullptr;
    QPushButton* _salvarGrande = nullptr;
    QProgressBar* _progresso = nullptr;
    // Text the page writes itself is not typed input: the limit does not apply to it.
    bool _escrevendo = false;
    QString _ultimoTexto;

    // Puts the house conversational text in place of the custom text.
    void _usarModeloConversacional();

    // The drop-down's choice: the same tone changes nothing.
    void _escolherTom(TomPersonalidade tom);
    void _marcarAlteracao();

    // Stores the tone and the custom text, whatever the tone; one save at a time.
    QCoro::Task<> _salvar();
};
