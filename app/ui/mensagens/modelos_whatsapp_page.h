#pragma once

// A WhatsApp account's message templates: the list with Meta's review state of each, the
// create page that checks a new template before it goes to review, and deleting a template
// in all its languages. Templates come from the server and are shown as plain text.

#include "mensagens/conta_mensageiro.h"
#include "mensagens/mensageiros.h"
#include "mensagens/mensagens_api.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace modelos_whatsapp_page {
// "Marketing", "Autenticação", else "Utilidade" (untranslated).
QString rotuloDaCategoria(const QString& categoria);
// The label of a language code, the code itself when it is not one of the four.
QString rotuloDoIdioma(const QString& codigo);
// The create page's first language for the interface language.
QString idiomaInicial(const QString& codigoDaInterface);
// The list after a creation: the new template first, then the others but those of its name
// and language.
QList<ModeloDeMensagem> comONovo(const ModeloDeMensagem& novo, const QList<ModeloDeMensagem>& lista);
} // namespace modelos_whatsapp_page

// The review state's pill.
class SeloDoEstadoDoModelo : public QLabel {
public:
    explicit SeloDoEstadoDoModelo(const QString& estado, QWidget* pai = nullptr);
    static QString rotulo(const QString& estado);
    static QColor cor(const QString& estado);
};

class ModelosWhatsappPage : public QWidget {
    Q_OBJECT
public:
    explicit ModelosWhatsappPage(ContaMensageiro conta, QWidget* pai = nullptr);
    static constexpr qint64 kRecargaDepoisDeCriarMs = 4'000;

    void carregar();
    const std::optional<QList<ModeloDeMensagem>>& modelos() const { return _modelos; }
    const QString& erro() const { return _erro; }

Q_SIGNALS:
    void fechar();

private:
    QCoro::Task<> _carregar(quint64 geracao);
    QCoro::Task<> _apagar(QString nome);
    QCoro::Task<> _novo();
    void _redesenhar();

    ContaMensageiro _conta;
    SessaoDeMensagens _sessao;
    std::shared_ptr<const Mensageiro> _canal;
    std::optional<QList<ModeloDeMensagem>> _modelos;
    QString _erro;
    quint64 _geracao = 0;
    QVBoxLayout* _lista = nullptr;
};

// The preview's body: the bubble's wrapped plain text, drawn as a plain label draws it. One
// layout of the text at a width answers that width's height, its widest line, its longest
// unbreakable run and whether any paragraph wraps there; each width's answer is kept until
// the text, font or margins change. It is never wider than the bubble lets it be
// (`larguraDaBolha` less the bubble layout's margins, when it sits in one): its hint is the
// text's own size when it fits there and that width otherwise, and a wider width asked gets
// the height at that one, so a keystroke lays the text out at the widths the bubble really
// takes, where a label's hints would lay it out at five or six. The measures follow the rules
// of QFontMetrics::boundingRect, as a label's do.
class TextoDaPrevia : public QLabel {
public:
    explicit TextoDaPrevia(int larguraDaBolha, QWidget* pai = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int largura) const override;
    // How many layouts of the text were made (not answered from what was kept).
    int medicoes() const { return _medicoes; }

protected:
    void changeEvent(QEvent* e) override;

private:
    struct Medida {
        int altura = 0;           // the text's height at the width
        int largura = 0;          // its widest line
        int menorLargura = 0;     // its longest run that cannot break
        int alturaDeUmaLinha = 0; // one line for each paragraph: the first line of each
        bool quebrou = false;     // a paragraph took more than one line
    };
    const Medida& _medida(int largura) const;
    int _limite() const;

    int _larguraDaBolha;
    mutable QString _textoMedido;
    mutable QHash<int, Medida> _medidas;
    mutable int _medicoes = 0;
};

class NovoModeloPage : public QWidget {
    Q_OBJECT
public:
    NovoModeloPage(ContaMensageiro conta, SessaoDeMensagens sessao, QString idiomaDaInterface,
                   QWidget* pai = nullptr);
    // The example fields follow the body's distinct variables.
    void _ajustarExemplos();
    void _inserirVariavel();
    QString _previa() const;
    QCoro::Task<> _enviar();

Q_SIGNALS:
    void criado(ModeloDeMensagem modelo);
    void cancelado();

private:
    void _atualizar();

    ContaMensageiro _conta;
    SessaoDeMensagens _sessao;
    QString _categoria = QStringLiteral("UTILITY");
    bool _enviando = false;
    QLineEdit* _nome = nullptr;
    QLabel* _dicaDoNome = nullptr;
    QLabel* _dicaDaCategoria = nullptr;
    QList<QPushButton*> _categorias;
    QComboBox* _idioma = nullptr;
    QLineEdit* _cabecalho = nullptr;
    QPlainTextEdit* _texto = nullptr;
    QLineEdit* _rodape = nullptr;
    QVBoxLayout* _colunaDosExemplos = nullptr;
    QList<QLineEdit*> _exemplos;
    QLabel* _previaCabecalho = nullptr;
    QLabel* _previaTexto = nullptr;
    QLabel* _previaRodape = nullptr;
    QLabel* _erro = nullptr;
    QPushButton* _enviarBotao = nullptr;
};
